/*
 * Builds the alerts that a polish run or the tray menu can show; each is returned by value and the
 * caller shows it. The plain reports share one helper and differ only in their sentence, while the
 * others fill in title, text, style and buttons themselves. Nothing here touches the clipboard or
 * opens settings: a text saying that the rewrite is on the clipboard holds only if the caller has
 * put it there, and a button acts only through the caller's check of the answer. The on-device
 * texts are written once and reused by the status report.
 */
#include "Workflow/PolishAlerts.h"

#include "Workflow/TextLimit.h"

#include <QLocale>

namespace PolishAlerts {

namespace {

const QString ollamaWebsite = QStringLiteral("https://ollama.com");
// Ends the two alerts that pass the rewrite as the last member of Alert. In an alert without that
// member the sentence would send the user to details that hold no text.
const QString inDetails = QStringLiteral(
    "The polished text is under Show Details: select it there, copy it with Ctrl+C and paste it "
    "yourself.");
// Names Ctrl+V, so it suits only targets that paste with that key. The terminal and
// own-Paste-command alerts word their own ending instead.
const QString onClipboard =
    QStringLiteral("The polished text is on your clipboard - press Ctrl+V to paste it.");

// The empty button list stands for the single "OK", so there is no answer for a caller to act on.
Alert flowReport(const QString& informativeText) {
    return {QStringLiteral("Quillet"), informativeText, AlertStyle::informational, {}};
}

} // namespace

Alert noSelection() {
    return flowReport(QStringLiteral("Select some text first, then trigger Polish Text."));
}

Alert clipboardAtRisk() {
    return flowReport(QStringLiteral("Couldn't read the selection without risking your clipboard. "
                                     "Copy the text yourself and use Polish Clipboard Text from "
                                     "the tray menu."));
}

Alert pasteWouldRiskClipboard() {
    return flowReport(QStringLiteral("Couldn't paste the polished text without risking your "
                                     "clipboard: the application holding it doesn't answer. Try "
                                     "again in a moment."));
}

// Separate from the alert so that the sentence can also be given without a dialog. The number is
// formatted as English whatever the desktop's locale, to match the sentence around it: a limit of
// 20000 would read "20,000".
QString textTooLongMessage() {
    return QStringLiteral("The selected text is too long to polish (more than %1 characters).")
        .arg(QLocale(QLocale::English).toString(TextLimit::maximumCharacters));
}

Alert textTooLong() {
    return flowReport(textTooLongMessage());
}

// The message is appended rather than passed through arg(), so a percent sign or a "%1" inside it
// appears as it stands.
Alert polishFailed(const QString& message) {
    return flowReport(QStringLiteral("Couldn't polish the text: ") + message);
}

// Also covers a stream that finished without delivering a single element, since the run's result
// is then still empty.
Alert emptyResult() {
    return flowReport(QStringLiteral("Couldn't polish the text (the engine returned nothing). Try "
                                     "again, or switch engine/tone from the tray menu."));
}

Alert noAppToPasteInto() {
    return flowReport(QStringLiteral("Couldn't find the app to paste into. ") + onClipboard);
}

// The name goes into the middle of the sentence: "Kate" gives "Couldn't return focus to Kate." and
// an absent name gives "Couldn't return focus to the app."
Alert couldNotRefocus(const std::optional<QString>& appName) {
    return flowReport(QStringLiteral("Couldn't return focus to ") +
                      appName.value_or(QStringLiteral("the app")) + QStringLiteral(". ") +
                      onClipboard);
}

// Spelled out in full because the shared clipboard sentence names Ctrl+V, and the key here is
// Ctrl+Shift+V.
Alert terminalCannotReplace() {
    return flowReport(QStringLiteral("Terminals can't replace selected text. The polished text is "
                                     "on your clipboard - press Ctrl+Shift+V to paste it."));
}

Alert selectionChanged() {
    return flowReport(QStringLiteral("The selection changed while Quillet was polishing. ") +
                      onClipboard);
}

Alert cannotReplaceInApplication() {
    return flowReport(QStringLiteral("Quillet can't replace selected text in this application. The "
                                     "polished text is on your clipboard - paste it with the "
                                     "application's own Paste command."));
}

Alert undoTextChanged() {
    return flowReport(
        QStringLiteral("The text has changed since it was polished, so Quillet can't undo it."));
}

Alert undoPasted() {
    return flowReport(QStringLiteral("Press Ctrl+Z in the application to undo this polish."));
}

Alert undoFailed() {
    return flowReport(QStringLiteral("Quillet couldn't put the original text back into the "
                                     "field. Press Ctrl+Z in the application to undo this "
                                     "polish."));
}

// "Open Settings" has to stay first: the caller compares the answer with Alerts::firstButton and
// opens the settings on a match, so swapping the two would open them on "Cancel".
Alert accessibilityNeeded() {
    return {QStringLiteral("Accessibility access needed"),
            QStringLiteral(
                "Quillet needs the desktop's accessibility service to read and replace your "
                "selected text.\n\nTurn it on in your desktop's settings under Accessibility, or "
                "run: gsettings set org.gnome.desktop.interface toolkit-accessibility true\n\n"
                "Applications that were already open may need to be restarted before Quillet can "
                "read them."),
            AlertStyle::warning,
            {QStringLiteral("Open Settings"), QStringLiteral("Cancel")}};
}

Alert keystrokesUnavailable() {
    return {QStringLiteral("Couldn't paste the polished text automatically"),
            QStringLiteral("This desktop doesn't let apps type or paste on your behalf, and the "
                           "app you were in doesn't take text from Quillet directly.\n\n") +
                onClipboard,
            AlertStyle::warning,
            {}};
}

// One button only, so this explains what is coming and offers no way to refuse; the choice itself
// is made in the desktop's own dialog.
Alert keystrokePermission() {
    return {QStringLiteral("Quillet"),
            QStringLiteral("Quillet needs permission to press Ctrl+C and Ctrl+V for you in "
                           "applications that do not share their text."),
            AlertStyle::informational,
            {QStringLiteral("Continue")}};
}

// The rewrite travels in the alert because the clipboard does not have it. The text also promises
// that the clipboard is unchanged, so this may be shown only when nothing has been written to it.
Alert clipboardUnavailable(const QString& rewrite) {
    return {QStringLiteral("Couldn't paste the polished text"),
            QStringLiteral("The app you were in doesn't take text from Quillet directly, and this "
                           "desktop doesn't let Quillet use the clipboard from the background. "
                           "Your clipboard was left as it was.\n\n") +
                inDetails,
            AlertStyle::warning,
            {},
            rewrite};
}

// Unlike clipboardUnavailable, this does not say that the clipboard was left as it was:
// leaveOnClipboard shows it after it has already cleared the clipboard and tried to write to it.
Alert notLeftOnClipboard(const QString& rewrite) {
    return {QStringLiteral("Couldn't paste the polished text"),
            QStringLiteral("Quillet couldn't write the polished text back, and this desktop "
                           "doesn't let Quillet use the clipboard from the background.\n\n") +
                inDetails,
            AlertStyle::warning,
            {},
            rewrite};
}

// Has its own clipboard sentence, since a further paragraph on how to avoid the situation follows
// it.
Alert secureInputBlocked() {
    return {QStringLiteral("Couldn't paste the polished text automatically"),
            QStringLiteral(
                "Another application is holding the keyboard, which blocks apps from typing or "
                "pasting on your behalf. It's normally a password or login prompt, but some apps "
                "keep the keyboard grabbed by mistake.\n\nYour polished text is on the clipboard "
                "\u2014 just press Ctrl+V to paste it.\n\nTo stop this from happening again, close "
                "whatever holds the keyboard: a password prompt, a screen locker, or a "
                "virtual-machine or remote-desktop window that captured it."),
            AlertStyle::warning,
            {}};
}

// An empty result means that there is nothing to tell the user, so callers must test it before
// showing anything. Which button opens settings is not part of the result;
// onDeviceModelHasSettings answers that and has to agree with the buttons chosen here.
std::optional<Alert> onDeviceModelGuidance(OnDeviceStatus status) {
    // Shared by the two states that the user can change or follow in the settings. The settings
    // button comes first because callers act on the first one.
    const QStringList settingsButtons{QStringLiteral("Open Settings"), QStringLiteral("Not Now")};
    switch (status) {
    case OnDeviceStatus::available:
        return std::nullopt;
    case OnDeviceStatus::notEnabled:
        return Alert{
            QStringLiteral("Turn on Apple Intelligence"),
            QStringLiteral(
                "Quillet rewrites your text on-device using Apple Intelligence, but it's currently "
                "turned off.\n\nTurn it on in your desktop's settings, then try again.\n\nPrefer "
                "not to use it? You can switch the engine to a local Ollama model from the tray "
                "icon."),
            AlertStyle::warning, settingsButtons};
    case OnDeviceStatus::modelNotReady:
        return Alert{
            QStringLiteral("Apple Intelligence is getting ready"),
            QStringLiteral(
                "Apple Intelligence is on, but it's still downloading or preparing its on-device "
                "model. This can take a few minutes after you first enable it or update your "
                "system.\n\nWait a little and try again. You can check progress in your desktop's "
                "settings."),
            AlertStyle::warning, settingsButtons};
    case OnDeviceStatus::notEligible:
        return Alert{
            QStringLiteral("Apple Intelligence isn't available on this computer"),
            QStringLiteral("This computer doesn't support Apple Intelligence (it needs Apple "
                           "silicon and a supported region and language).\n\nYou can still use "
                           "Quillet with a local model: install Ollama from ") +
                ollamaWebsite +
                QStringLiteral(", then set the engine to Ollama from the tray icon."),
            AlertStyle::warning,
            {QStringLiteral("OK")}};
    }
    // The switch has no default, so that a compiler can warn about a status added without a case.
    // Reaching this point is undefined behaviour, not a fallback.
    Q_UNREACHABLE();
}

// Needed besides the answer to the alert: on an unsupported computer the first button is "OK", and
// a caller looking only for the first button would open settings on it.
bool onDeviceModelHasSettings(OnDeviceStatus status) {
    return status == OnDeviceStatus::notEnabled || status == OnDeviceStatus::modelNotReady;
}

Alert clipboardEmpty() {
    return {QStringLiteral("Clipboard is empty"),
            QStringLiteral("Copy some text first, then choose Polish Clipboard Text."),
            AlertStyle::warning,
            {}};
}

// Unlike the guidance, this has an alert for every status, because the user asked for the status
// and expects an answer even when all is well.
Alert onDeviceModelStatus(OnDeviceStatus status) {
    const std::optional<Alert> guidance = onDeviceModelGuidance(status);
    // No guidance means that the model is available, the one status for which
    // onDeviceModelGuidance returns nothing.
    if (!guidance)
        return {QStringLiteral("Apple On-Device Model"),
                QStringLiteral("Available — ready to polish on-device."),
                AlertStyle::warning,
                {}};
    // A copy, so that title and text stay those of the guidance and only style and buttons are
    // replaced below.
    Alert report = *guidance;
    report.style = AlertStyle::informational;
    // The same test as for the guidance decides here: modelNotReady gets "Open Settings" and
    // "Close", notEligible gets "OK" alone. "Open Settings" stays first in both alerts.
    report.buttons = onDeviceModelHasSettings(status)
                         ? QStringList{QStringLiteral("Open Settings"), QStringLiteral("Close")}
                         : QStringList{QStringLiteral("OK")};
    return report;
}

} // namespace PolishAlerts
