/*
 * Runs a polish from trigger to replaced text. A trigger notes the source application, captures
 * the selection and waits for a usable engine; then the preview card opens or an instant run
 * streams the rewrite by itself. Both end in returnAndReplace, which brings the source application
 * back to the front and replaces the captured selection, or leaves the text on the clipboard with
 * an alert. Much of this happens in later turns of the main queue, so callbacks hold the
 * coordinator weakly and check it first. A flag set during capture and replacement turns away
 * triggers that arrive inside them.
 */
#include "Workflow/PolishCoordinator.h"

#include "Core/Graphemes.h"
#include "Core/Log.h"
#include "Core/NotificationCenter.h"
#include "Engine/OutputCleaner.h"
#include "Engine/PolishEngine.h"
#include "Overlay/OverlayViewModel.h"
#include "Platform/Accessibility.h"
#include "Platform/MainQueue.h"
#include "Platform/Pasteboard.h"
#include "Platform/Platform.h"
#include "Settings/EngineProvider.h"
#include "Settings/Settings.h"
#include "Settings/ShortcutRecorderButton.h"
#include "Text/AppFocusTracker.h"
#include "Text/Permissions.h"
#include "Text/TextReplace.h"
#include "Workflow/PolishAlerts.h"
#include "Workflow/TextLimit.h"

#include <QPointer>
#include <QScopedValueRollback>

#include <utility>

using Status = FoundationModelsEngine::AppleIntelligenceStatus;

namespace {

// For alerts whose answer does not matter. Those with a settings button call runModal themselves
// and check what it returns.
void show(const Alert& alert) {
    Platform::alerts().runModal(alert);
}

QString bundleIdentifierForLog(const ApplicationHandle& application) {
    return bundleIdentifierOf(application).value_or(QStringLiteral("unknown"));
}

} // namespace

// One instant run: cancelled by the next one, and ended exactly once, when busy goes false.
struct PolishCoordinator::InstantRun {
    // Matters only until the stream exists: consumeInstant reads it when the engine arrives. After
    // that, cancelling goes through the stream.
    bool cancelled = false;
    // Several paths can end one run, such as a cancellation after it has finished. This lets only
    // the first of them report busy as false.
    bool ended = false;
    std::unique_ptr<PolishEngine> engine; // kept for as long as its stream
    // Declared after the engine and therefore destroyed before it, so the stream never outlives
    // the engine that made it.
    std::unique_ptr<EngineStream> stream;
    QString result; // the cleaned last snapshot
};

PolishCoordinator::PolishCoordinator()
    : PolishCoordinator(Settings::shared(), AppFocusTracker::shared()) {}

PolishCoordinator::PolishCoordinator(Settings& settings, AppFocusTracker& focusTracker,
                                     std::shared_ptr<EngineProvider> engineProvider)
    : settings(settings), engineProvider(std::move(engineProvider)), focusTracker(focusTracker) {
    // The capture needs this from the start, since it may have to press the copy keys; the
    // replacer gets its own when it is first created.
    capture.keystrokePermission = keystrokePermissionAsking();
}

PolishCoordinator::~PolishCoordinator() = default;

void PolishCoordinator::polishFromHotKey() {
    Log::polish().info(QStringLiteral("Trigger: polish+preview"));
    captureFlow(Flow::preview);
}

void PolishCoordinator::polishInstant() {
    Log::polish().info(QStringLiteral("Trigger: instant polish+replace"));
    captureFlow(Flow::instant);
}

// The common start of both triggers. The order matters: the guards come first, then the source
// application is noted, and only then is the selection read. Each early return leaves the flow
// unstarted, and those after the guards show the user why.
void PolishCoordinator::captureFlow(Flow flow) {
    if (ignoredWhileHandlingSelection())
        return;
    // With the card in front the selection would be read from Quillet itself.
    if (previewPanel() && isQuilletFrontmost()) {
        Log::polish().info(QStringLiteral("Trigger ignored: the preview is in front"));
        return;
    }
    NotificationCenter::defaultCenter().post(ShortcutRecorderButton::polishStarted);
    // From here the previous replacement can no longer be undone, even if this trigger ends with
    // an alert and replaces nothing.
    forgetLastReplacement();
    if (!Platform::accessibility().isProcessTrusted()) {
        Log::polish().error(QStringLiteral("Accessibility not trusted; prompting"));
        promptForAccessibility();
        return;
    }
    // Noted before the selection is read, because reading it can raise Quillet's own permission
    // alert, after which another application might be in front.
    const bool sourceInFront = captureSourceApp();
    // Lets an instant run skip the settle delay when no application was activated between capture
    // and replacement; reactivateThenReplace compares the value again. It stays empty for a
    // preview, whose card comes in between, and while a card is open.
    inFrontSince = flow == Flow::instant && sourceInFront && !previewPanel()
                       ? focusTracker.activationsSeen()
                       : std::nullopt;
    // The lambda limits the flag to the capture itself, so it is already restored when an alert
    // below opens. No selection and one of nothing but white space both come out as an empty text.
    const QString text = [this] {
        const QScopedValueRollback handling(handlingSelection, true);
        return capture.currentSelection().value_or(QString()).trimmed();
    }();
    if (text.isEmpty()) {
        Log::polish().info(QStringLiteral("No selection captured"));
        // An empty text has two causes that need different advice: nothing was selected, or the
        // copy was not tried because the clipboard could not be saved first.
        show(capture.clipboardWasUnreadable() ? PolishAlerts::clipboardAtRisk()
                                              : PolishAlerts::noSelection());
        return;
    }
    // Keeps what the replacement needs to find its target again, since by then the focus may have
    // moved. The text is the trimmed one, the same that goes to the engine.
    captured = CapturedSelection{text, capture.source(), capture.readHeldSelection()};
    if (!capture.source() && !Platform::workspace().frontmostApplication()) {
        // Copied from the window with the focus, which is not the last application seen.
        sourceApp.reset();
        sourceUnseen = true;
    }
    Log::polish().info(
        QStringLiteral("Captured selection (%1 chars) from %2")
            .arg(QString::number(Graphemes::count(text)), bundleIdentifierForLog(sourceApp)));
    // Asked at once, while the desktop still has the capture's answers at hand (on Linux the
    // selection's offsets), so the application is asked for its extents alone.
    capturedFrame =
        flow == Flow::preview && captured->element
            ? Platform::accessibility()
                  .copyAttributeValue(captured->element, QStringLiteral("AXSelectedTextBounds"))
                  .as<QRectF>()
            : std::nullopt;
    if (!refusedAsTooLong(text))
        startWhenEngineReady(flow, text);
}

// Polishes a given text, so there is no selection to put the rewrite back into. The source
// application is still noted, as accepting the preview returns to it. A text of nothing but white
// space ends here without an alert.
void PolishCoordinator::polish(const QString& text) {
    if (ignoredWhileHandlingSelection())
        return;
    forgetLastReplacement();
    captureSourceApp();
    inFrontSince.reset();
    // Without this, accepting the preview would aim at the selection of an earlier trigger, and
    // the card would open beside it.
    captured.reset();
    capturedFrame.reset();
    const QString trimmed = text.trimmed();
    if (!trimmed.isEmpty() && !refusedAsTooLong(trimmed))
        startWhenEngineReady(Flow::preview, trimmed);
}

void PolishCoordinator::undoLastPolish() {
    Log::replace().info(QStringLiteral("Trigger: undo last polish"));
    // Empty both when nothing has been replaced yet, so that no replacer exists, and when the
    // replacer has nothing left to undo. Neither case shows an alert.
    const std::optional<TextReplace::UndoOutcome> outcome =
        replacer ? replacer->undoLast() : std::nullopt;
    if (!outcome) {
        Log::replace().info(QStringLiteral("Undo: nothing to undo"));
        return;
    }
    switch (*outcome) {
    case TextReplace::UndoOutcome::undone:
        return;
    case TextReplace::UndoOutcome::textChanged:
        show(PolishAlerts::undoTextChanged());
        return;
    case TextReplace::UndoOutcome::pasted:
        show(PolishAlerts::undoPasted());
        return;
    case TextReplace::UndoOutcome::failed:
        show(PolishAlerts::undoFailed());
        return;
    }
}

bool PolishCoordinator::canUndoLastPolish() const {
    return replacer && replacer->canUndo();
}

void PolishCoordinator::forgetLastReplacement() {
    if (replacer)
        replacer->forgetLast();
}

// True means that the user has already been told, so the caller only has to stop.
bool PolishCoordinator::refusedAsTooLong(const QString& text) {
    if (!TextLimit::isTooLong(text))
        return false;
    Log::polish().info(QStringLiteral("Text too long to polish; refused"));
    show(PolishAlerts::textTooLong());
    return true;
}

// Returns whether another application is in front. If Quillet itself is, or the desktop names
// none, the source is the last application the tracker saw and the result is false.
bool PolishCoordinator::captureSourceApp() {
    sourceUnseen = false;
    sourceApp = focusTracker.lastApp();
    ApplicationHandle frontmost = Platform::workspace().frontmostApplication();
    if (!frontmost || isOwnApplication(*frontmost))
        return false;
    sourceApp = std::move(frontmost);
    return true;
}

bool PolishCoordinator::ignoredWhileHandlingSelection() const {
    if (handlingSelection)
        Log::polish().info(QStringLiteral("Trigger ignored: a capture or replacement is running"));
    return handlingSelection;
}

bool PolishCoordinator::isOwnApplication(const RunningApplication& application) {
    return application.bundleIdentifier() == Platform::workspace().ownBundleIdentifier();
}

bool PolishCoordinator::isQuilletFrontmost() {
    const ApplicationHandle frontmost = Platform::workspace().frontmostApplication();
    return frontmost && isOwnApplication(*frontmost);
}

// The start is posted, so the trigger returns before any engine is asked. Previews share one
// pending start: if "a" and then "b" are asked for while it waits, the second call only stores its
// text and the card opens once, with "b". Instant runs do not coalesce here; a later one cancels
// the earlier in polishAndReplace.
void PolishCoordinator::startWhenEngineReady(Flow flow, const QString& text) {
    // Previews asked for while one waits for its engine coalesce: the latest text is shown.
    if (flow == Flow::preview && std::exchange(queuedPreview, text))
        return;
    Platform::mainQueue().post([self = QPointer(this), flow, text] {
        if (!self)
            return;
        self->ensureEngineReady([self, flow, text](bool ready) {
            if (!self)
                return;
            if (flow == Flow::instant) {
                if (ready)
                    self->polishAndReplace(text);
                return;
            }
            // Emptied whether or not an engine is ready. A value left behind would make each later
            // preview believe that a start is still pending, and no card would open again. It
            // holds a value here because only this line takes it out.
            const QString latest = *std::exchange(self->queuedPreview, std::nullopt);
            if (ready)
                self->present(latest);
        });
    });
}

// Answers through `done`, at once for the server engines and otherwise after the on-device model
// has reported. With the automatic choice an unavailable model is followed by a look for Ollama,
// and guidance appears only if that fails too. If the coordinator is gone by then, `done` is not
// called.
void PolishCoordinator::ensureEngineReady(std::function<void(bool)> done) {
    const Settings::EngineChoice choice = settings.engineChoice();
    // The servers report their own failures while streaming.
    if (choice == Settings::EngineChoice::ollama ||
        choice == Settings::EngineChoice::openAICompatible) {
        done(true);
        return;
    }
    FoundationModelsEngine::readAvailability(
        [self = QPointer(this), choice, done](const LanguageModel::Availability& availability) {
            if (!self)
                return;
            if (availability.isAvailable()) {
                done(true);
                return;
            }
            // With both engines unusable, the user is guided about the on-device model.
            auto answer = [self, done,
                           status = FoundationModelsEngine::appleIntelligenceStatus(availability)](
                              bool ollamaAvailable) {
                if (!self)
                    return;
                if (!ollamaAvailable)
                    self->presentAppleIntelligenceGuidance(status);
                done(ollamaAvailable);
            };
            // Any other choice left here wants the on-device model alone, so it goes straight to
            // the guidance without trying Ollama.
            if (choice == Settings::EngineChoice::automatic)
                self->engineProviderInstance()->ollamaEngine()->isAvailable(answer);
            else
                answer(false);
        });
}

// The callbacks hold the coordinator weakly because the card shares ownership of the view model
// and could call back late. They are all in place before run(), which comes last, once the card is
// showing.
void PolishCoordinator::present(const QString& text) {
    auto viewModel = std::make_shared<OverlayViewModel>(
        text, settings.defaultTone(), engineProviderInstance(), settings.customTones());
    viewModel->onAccept = [self = QPointer(this)](const QString& accepted) {
        if (self)
            self->returnAndReplace(accepted);
    };
    viewModel->onCancel = [self = QPointer(this)] {
        if (self)
            self->overlay.close();
    };
    // Set before its callback is attached, so that loading the stored value is not taken for a
    // change by the user and written back.
    viewModel->setShowChanges(settings.showChanges());
    viewModel->onShowChangesChanged = [self = QPointer(this)](bool shown) {
        if (self)
            self->settings.setShowChanges(shown);
    };
    // Beside the selection where the desktop tells where it is.
    overlay.show(viewModel, capturedFrame);
    viewModel->run();
}

// The tone is read now, so a change in the settings while the engine is being fetched does not
// affect this run.
void PolishCoordinator::polishAndReplace(const QString& text) {
    const Tone tone = settings.defaultTone();
    // The last run stays here after it has ended, so this may cancel a finished one; its `ended`
    // flag then keeps it from reporting again.
    if (instantTask)
        cancelInstant(instantTask);
    // Each run reports true once and false once. When a second starts during the first, the
    // reports are true, true, false, false, so a listener has to count them to know whether a run
    // is still going.
    reportBusy(true);
    auto run = std::make_shared<InstantRun>();
    instantTask = run;
    Platform::mainQueue().post([self = QPointer(this), run, text, tone] {
        if (!self)
            return;
        self->engineProviderInstance()->currentEngine(
            [self, run, text, tone](std::unique_ptr<PolishEngine> engine) {
                if (self)
                    self->consumeInstant(run, std::move(engine), text, tone);
            });
    });
}

// Takes over once the engine has arrived, which must not be null. It either ends a run cancelled
// in the meantime or starts the stream and lets its signals drive the rest.
void PolishCoordinator::consumeInstant(const std::shared_ptr<InstantRun>& run,
                                       std::unique_ptr<PolishEngine> engine, const QString& text,
                                       Tone tone) {
    Log::engine().info(QStringLiteral("Instant polish via %1, tone=%2")
                           .arg(engine->displayName(), Tones::rawValue(tone)));
    if (run->cancelled) {
        endInstant(run);
        return;
    }
    // Has to come before the engine is moved into the run, which leaves `engine` null.
    run->stream = engine->stream(text, tone);
    run->engine = std::move(engine);
    // Weakly: the run owns the stream these connections live in.
    const std::weak_ptr<InstantRun> weak = run;
    EngineStream* stream = run->stream.get();
    connect(stream, &EngineStream::element, this, [weak](const QString& snapshot) {
        // Each element is the whole rewrite so far, so only the last one counts.
        if (const auto current = weak.lock())
            current->result = OutputCleaner::clean(snapshot);
    });
    connect(stream, &EngineStream::finished, this, [this, weak] {
        if (const auto current = weak.lock())
            finishInstant(current);
    });
    connect(stream, &EngineStream::failed, this, [this, weak](const ErrorPtr& error) {
        // This strong reference keeps the run, and with it the emitting stream, alive while the
        // alert is open, even if a new trigger replaces instantTask meanwhile.
        const auto current = weak.lock();
        if (!current)
            return;
        // A cancellation has no message and ends silently.
        if (const std::optional<QString> message = userFacingMessage(*error)) {
            Log::engine().error(QStringLiteral("Polish failed: %1").arg(*message));
            show(PolishAlerts::polishFailed(*message));
        }
        endInstant(current);
    });
}

// An empty result covers a stream without any element as well as one whose cleaned text was only
// white space. Neither may reach the replacement, which would wipe out the user's selection.
void PolishCoordinator::finishInstant(const std::shared_ptr<InstantRun>& run) {
    const QString result = run->result.trimmed();
    if (result.isEmpty()) {
        Log::engine().error(QStringLiteral("Engine returned empty result"));
        show(PolishAlerts::emptyResult());
    } else {
        Log::engine().info(QStringLiteral("Polished OK (%1 chars); replacing")
                               .arg(QString::number(Graphemes::count(result))));
        returnAndReplace(result);
    }
    // The replacement itself has only been scheduled by now, so busy goes false shortly before the
    // text is put in place.
    endInstant(run);
}

void PolishCoordinator::endInstant(const std::shared_ptr<InstantRun>& run) {
    if (!std::exchange(run->ended, true))
        reportBusy(false);
}

void PolishCoordinator::cancelInstant(const std::shared_ptr<InstantRun>& run) {
    run->cancelled = true;
    // A run still waiting for its engine ends when the engine arrives.
    if (!run->stream)
        return;
    // A cancelled stream delivers nothing more, so the run stops here, on its next turn.
    run->stream->cancel();
    // The copy of `run` keeps its engine and stream alive until this turn, because
    // polishAndReplace gives up the reference in instantTask right after cancelling.
    Platform::mainQueue().post([self = QPointer(this), run] {
        if (self)
            self->endInstant(run);
    });
}

void PolishCoordinator::reportBusy(bool busy) {
    if (onBusyChanged)
        onBusyChanged(busy);
}

// Where an accepted preview and a finished instant run meet. The card is closed first so that it
// does not stand in front of the source application, and accessibility is checked again because it
// may have been withdrawn since the capture.
void PolishCoordinator::returnAndReplace(const QString& text) {
    NotificationCenter::defaultCenter().post(ShortcutRecorderButton::polishStarted);
    overlay.close();
    if (!Platform::accessibility().isProcessTrusted()) {
        promptForAccessibility();
        return;
    }
    if (sourceApp)
        Platform::workspace().yieldActivation(*sourceApp);
    reactivateThenReplace(text, initialAttempts);
}

// Looks whether the source application is in front and, if not, activates it and looks again after
// retryInterval. Starting with 3 attempts means up to 3 activations and 4 looks; the last one,
// with 0 left, gives up and leaves the text on the clipboard.
void PolishCoordinator::reactivateThenReplace(const QString& text, int attemptsRemaining) {
    const Log::Channel& log = Log::replace();
    // There is no application to compare or activate here, so the focus is trusted as it is,
    // unless Quillet has it; then the next check leaves the text on the clipboard.
    if (!sourceApp && sourceUnseen && !isQuilletFrontmost()) {
        log.info(
            QStringLiteral("Source window unknown to the desktop; pasting where the focus is"));
        replaceAfter(settleDelay, text);
        return;
    }
    if (!sourceApp || sourceApp->isTerminated()) {
        log.error(QStringLiteral("No source app to paste into; left text on clipboard"));
        leaveOnClipboard(text, PolishAlerts::noAppToPasteInto());
        return;
    }
    Workspace& workspace = Platform::workspace();
    const ApplicationHandle frontmost = workspace.frontmostApplication();
    // Compared by process, so a second running copy of the same application does not pass for the
    // source.
    if (frontmost && frontmost->processId() == sourceApp->processId()) {
        // Checked only once the terminal is in front, so that the user can paste there as soon as
        // the alert is closed.
        if (workspace.isTerminal(*frontmost)) {
            log.info(QStringLiteral("Source app %1 is a terminal; left text on clipboard")
                         .arg(bundleIdentifierForLog(sourceApp)));
            leaveOnClipboard(text, PolishAlerts::terminalCannotReplace());
            return;
        }
        log.info(QStringLiteral("Source app %1 is frontmost; replacing")
                     .arg(bundleIdentifierForLog(sourceApp)));
        // If the tracker gave 7 at the capture and still gives 7, nothing was activated in between
        // and the delay is 0. With 8, or with no value noted, the application gets settleDelay to
        // take its focus back.
        const bool stayedInFront = inFrontSince && inFrontSince == focusTracker.activationsSeen();
        replaceAfter(stayedInFront ? 0 : settleDelay, text);
        return;
    }
    if (attemptsRemaining <= 0) {
        log.error(QStringLiteral("Couldn't refocus %1 after retries; left text on clipboard")
                      .arg(bundleIdentifierForLog(sourceApp)));
        leaveOnClipboard(text, PolishAlerts::couldNotRefocus(sourceApp->localizedName()));
        return;
    }
    // The activation below changes what is in front, so the next look must not skip the settle
    // delay.
    inFrontSince.reset();
    workspace.activate(*sourceApp);
    Platform::mainQueue().postAfter(
        retryInterval, [self = QPointer(this), text, attemptsRemaining] {
            if (self)
                self->reactivateThenReplace(text, attemptsRemaining - 1);
        });
}

// Everything the replacement needs is copied into the task: a later trigger that overwrites
// `captured` does not redirect it, and the shared replacer lives on even if the coordinator does
// not.
void PolishCoordinator::replaceAfter(double delay, const QString& text) {
    // Runs even if another flow has started meanwhile.
    Platform::mainQueue().postAfter(
        delay, [self = QPointer(this), replace = replacerInstance(), text, target = captured] {
            // Paste waits turn the event loop; a trigger inside them is ignored while this runs.
            std::optional<QScopedValueRollback<bool>> handling;
            if (self)
                handling.emplace(self->handlingSelection, true);
            replace->replace(text, target);
        });
}

// Reads the clipboard back before showing `alert`, whose text claims that the rewrite is there. If
// the desktop did not accept the write, the other alert carries the text itself, so the rewrite is
// not lost.
void PolishCoordinator::leaveOnClipboard(const QString& text, const Alert& alert) {
    Pasteboard& pasteboard = Platform::pasteboard();
    pasteboard.clearContents();
    pasteboard.setString(text);
    if (pasteboard.string() == text) {
        show(alert);
        return;
    }
    Log::replace().error(QStringLiteral("The clipboard did not take the text"));
    show(PolishAlerts::notLeftOnClipboard(text));
}

// Created on first use, so until then there is nothing to undo or forget. A scheduled replacement
// shares ownership and can outlast the coordinator, which is why the callbacks that need it check
// a weak pointer, while those that only show an alert capture nothing.
const std::shared_ptr<TextReplace>& PolishCoordinator::replacerInstance() {
    if (!replacer) {
        replacer = std::make_shared<TextReplace>();
        replacer->onSecureInputBlocked = [self = QPointer(this)] {
            if (self)
                self->notifySecureInputBlocked();
        };
        replacer->onSelectionChanged = [self = QPointer(this)](const QString& text) {
            if (!self)
                return;
            self->leaveOnClipboard(text, PolishAlerts::selectionChanged());
        };
        replacer->onNoPasteReplaces = [self = QPointer(this)](const QString& text) {
            if (!self)
                return;
            self->leaveOnClipboard(text, PolishAlerts::cannotReplaceInApplication());
        };
        replacer->onClipboardUnreadable = [] { show(PolishAlerts::pasteWouldRiskClipboard()); };
        replacer->onKeystrokesUnavailable = [] { show(PolishAlerts::keystrokesUnavailable()); };
        replacer->keystrokePermission = keystrokePermissionAsking();
        replacer->onClipboardUnavailable = [](const QString& text) {
            show(PolishAlerts::clipboardUnavailable(text));
        };
    }
    return replacer;
}

// Three steps in a fixed order: explain to the user, read the stored token, store a new one. They
// capture the settings rather than the coordinator, since a replacement may call them after it is
// gone.
CommandKeystroke::PermissionAsking PolishCoordinator::keystrokePermissionAsking() {
    // The settings outlive every coordinator, and so whatever a replacement still holds.
    Settings& stored = settings;
    return {[] { show(PolishAlerts::keystrokePermission()); },
            [&stored] { return stored.keystrokePermissionToken(); },
            [&stored](const QString& token) { stored.setKeystrokePermissionToken(token); }};
}

// A provider passed to the constructor is used as it is; otherwise one is made on first use. The
// card and the instant runs then share it.
const std::shared_ptr<EngineProvider>& PolishCoordinator::engineProviderInstance() {
    if (!engineProvider)
        engineProvider = std::make_shared<EngineProvider>(settings);
    return engineProvider;
}

// Only opens the settings. The interrupted flow is not resumed, so the user has to trigger it
// again once access is granted.
void PolishCoordinator::promptForAccessibility() {
    if (Platform::alerts().runModal(PolishAlerts::accessibilityNeeded()) == Alerts::firstButton)
        Permissions::openAccessibilitySettings();
}

void PolishCoordinator::notifySecureInputBlocked() {
    Platform::alerts().runModal(PolishAlerts::secureInputBlocked());
}

// Shows nothing for an available model. The last condition is needed because "OK" on an
// unsupported computer is also the first button, and there is no setting to open for it.
void PolishCoordinator::presentAppleIntelligenceGuidance(Status status) {
    const std::optional<Alert> guidance = PolishAlerts::onDeviceModelGuidance(status);
    if (guidance && Platform::alerts().runModal(*guidance) == Alerts::firstButton &&
        PolishAlerts::onDeviceModelHasSettings(status))
        Permissions::openAppleIntelligenceSettings();
}

#include "moc_PolishCoordinator.cpp"
