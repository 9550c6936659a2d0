#pragma once
// Turns every trigger into the chain capture, engine readiness, then the preview panel or an
// immediate replacement, and back into the source application. Every failure the user can act on
// ends in an alert saying what happened and, where a setting would help, offering to open it.
// Everything here runs on the main thread; the waits are callbacks through the main queue.

#include "Engine/FoundationModelsEngine.h"
#include "Overlay/OverlayController.h"
#include "Platform/Alerts.h"
#include "Platform/Workspace.h"
#include "Text/TextCapture.h"

#include <QObject>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class AppFocusTracker;
class EngineProvider;
class PolishEngine;
class Settings;
class TextReplace;

class PolishCoordinator final : public QObject {
    Q_OBJECT

public:
    // Attempts to bring the source application back, and the pauses of that chain.
    static constexpr int initialAttempts = 40;
    static constexpr double retryInterval = 0.03;
    static constexpr double settleDelay = 0.12;

    // Over the shared settings and focus tracker.
    PolishCoordinator();
    // Over the given settings and focus tracker; the engine provider, when given, replaces the one
    // built over the settings.
    PolishCoordinator(Settings& settings, AppFocusTracker& focusTracker,
                      std::shared_ptr<EngineProvider> engineProvider = nullptr);
    ~PolishCoordinator() override;

    // Polish and preview the current selection.
    void polishFromHotKey();
    // Polish the current selection and replace it at once.
    void polishInstant();
    // Polish and preview text handed in directly (the clipboard, the Services entry).
    void polish(const QString& text);
    // Undo Last Polish: puts the original text back where the last replacement wrote its rewrite,
    // or says why it cannot. Every polish forgets the one before.
    void undoLastPolish();
    bool canUndoLastPolish() const;

    // Told true when an instant run starts and false when it ends. A cancelled run reports false
    // while a newer one may still work, so whoever shows it counts (BusyCount).
    std::function<void(bool)> onBusyChanged;

    // The guidance alerts; each blocks in its modal alert until the user answers.
    void promptForAccessibility();
    void notifySecureInputBlocked();
    void presentAppleIntelligenceGuidance(FoundationModelsEngine::AppleIntelligenceStatus status);

    // Brings the source application to the front, waiting for it in short retries, and replaces
    // the selection once it has settled; leaves the text on the clipboard when it cannot. A
    // replace-now whose source stayed in front from the hot key on writes at once: nothing came
    // back to the front that would need to settle.
    void reactivateThenReplace(const QString& text, int attemptsRemaining);

    // The preview panel shown now, if any.
    OverlayPanel* previewPanel() const { return overlay.panel(); }

    // The provider of every engine the flows use, built on first use; the tray menu lists its
    // server's models.
    const std::shared_ptr<EngineProvider>& engineProviderInstance();

private:
    struct InstantRun;
    enum class Flow { preview, instant };

    void captureFlow(Flow flow);
    // Whether the source is the frontmost application.
    bool captureSourceApp();
    // Writes `text` over the selection after `delay`, the time the source is given to settle in
    // front.
    void replaceAfter(double delay, const QString& text);
    void forgetLastReplacement();
    // Logs and answers true for a trigger that comes while a capture or replacement runs.
    bool ignoredWhileHandlingSelection() const;
    static bool isOwnApplication(const RunningApplication& application);
    // Logs and tells the user when `text` is over the limit.
    static bool refusedAsTooLong(const QString& text);
    static bool isQuilletFrontmost();
    // Answers whether the chosen engine can serve now, after showing guidance when it cannot.
    void ensureEngineReady(std::function<void(bool)> done);
    // Starts the flow's own step once the engine is known to be ready, holding this weakly. A
    // preview shows in the one panel: one open already gives way to it.
    void startWhenEngineReady(Flow flow, const QString& text);
    void present(const QString& text);
    void polishAndReplace(const QString& text);
    void consumeInstant(const std::shared_ptr<InstantRun>& run,
                        std::unique_ptr<PolishEngine> engine, const QString& text, Tone tone);
    void finishInstant(const std::shared_ptr<InstantRun>& run);
    void endInstant(const std::shared_ptr<InstantRun>& run);
    void cancelInstant(const std::shared_ptr<InstantRun>& run);
    // Closes the preview, then returns to the source application and replaces, if still trusted.
    void returnAndReplace(const QString& text);
    // Leaves `text` on the clipboard for the user and says so with `alert`; where the clipboard
    // does not take it, the alert that holds the text instead.
    void leaveOnClipboard(const QString& text, const Alert& alert);
    void reportBusy(bool busy);
    const std::shared_ptr<TextReplace>& replacerInstance();
    // How the capture and the replacement ask to press keys: the explanation, the stored token.
    CommandKeystroke::PermissionAsking keystrokePermissionAsking();

    Settings& settings;
    TextCapture capture;
    std::shared_ptr<TextReplace> replacer;
    std::shared_ptr<EngineProvider> engineProvider;
    OverlayController overlay;
    ApplicationHandle sourceApp;
    // The selection was copied from a window the desktop does not name (a Wayland window outside
    // accessibility): it still has the focus, and the paste goes there.
    bool sourceUnseen = false;
    // The selection the replacement writes over; none for text handed in.
    std::optional<CapturedSelection> captured;
    // Where that selection is on screen, for the preview's place, when the desktop tells.
    std::optional<QRectF> capturedFrame;
    std::shared_ptr<InstantRun> instantTask;
    // The activations the focus tracker had seen when replace-now found its source in front with
    // no preview open; none for every other flow, and once the source was asked back to the front.
    std::optional<quint64> inFrontSince;
    AppFocusTracker& focusTracker;
    // True while a capture or a replacement runs. Their waits turn the event loop, and a trigger
    // served inside them would start a second capture over the clipboard the first one borrowed.
    bool handlingSelection = false;
    // The text of the preview waiting for its engine, the latest one asked for.
    std::optional<QString> queuedPreview;
};
