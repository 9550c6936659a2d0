#pragma once
// Every alert of the polish flows and of the tray menu's own dialogs, built fresh for each showing:
// what went wrong and, where a setting would help, a button to open it. The coordinator and the
// tray menu show them; the texts live only here.

#include "Engine/FoundationModelsEngine.h"
#include "Platform/Alerts.h"

#include <QString>

#include <optional>

namespace PolishAlerts {

using OnDeviceStatus = FoundationModelsEngine::AppleIntelligenceStatus;

// The flows' own reports, each with the application's name as the title and a single "OK".
Alert noSelection();
// The clipboard's owner did not let it be copied, so the copy that reads the selection was not
// tried.
Alert clipboardAtRisk();
// The same for the paste that writes the rewrite back: nothing was pasted.
Alert pasteWouldRiskClipboard();
// A text over the limit, as the flows say it and the Services entry answers it.
Alert textTooLong();
QString textTooLongMessage();
// `message` is the error's user-facing text.
Alert polishFailed(const QString& message);
Alert emptyResult();
Alert noAppToPasteInto();
// `appName` is the source application's name, when it has one.
Alert couldNotRefocus(const std::optional<QString>& appName);
// A terminal would add a paste to its command line; the text is left on the clipboard.
Alert terminalCannotReplace();
// Nothing holds the captured selection any more; the text is left on the clipboard.
Alert selectionChanged();
// The application pastes with keys of its own and nothing of it replaces its selection; the text
// is left on the clipboard, and no key is named, since Ctrl+V means something else there.
Alert cannotReplaceInApplication();
// Undo Last Polish: the field no longer holds the rewrite; the rewrite was pasted; the field
// refused the original.
Alert undoTextChanged();
Alert undoPasted();
Alert undoFailed();

// The guidance: "Open Settings" first where there is a setting to open.
Alert accessibilityNeeded();
Alert secureInputBlocked();
// The desktop lets no application type or paste for another (a Wayland compositor), or the user
// did not allow it.
Alert keystrokesUnavailable();
// Shown before the desktop asks the user to let Quillet press keys.
Alert keystrokePermission();
// The paste was not tried since the clipboard could not carry `rewrite`, which the alert holds
// for the user to copy.
Alert clipboardUnavailable(const QString& rewrite);
// The text could not be left on the clipboard either; the alert holds it for the user to copy.
Alert notLeftOnClipboard(const QString& rewrite);
// None for `available`, which needs no guidance.
std::optional<Alert> onDeviceModelGuidance(OnDeviceStatus status);
// Whether the on-device guidance for `status` offers a setting to open: all but an unsupported
// computer's (whose one button is "OK") and an available model's.
bool onDeviceModelHasSettings(OnDeviceStatus status);

// The tray menu's dialogs.
Alert clipboardEmpty();
// The on-device model's status: the guidance's texts as a report, "Open Settings" and "Close"
// where there is a setting to open.
Alert onDeviceModelStatus(OnDeviceStatus status);

} // namespace PolishAlerts
