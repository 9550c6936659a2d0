#pragma once
// System-wide shortcuts that fire whichever application is frontmost: one desktop handler for
// hot-key presses, one registration per shortcut, and a table from identifier to what runs; or,
// where the desktop binds shortcuts itself, the shortcuts handed to it. Handlers always run later
// on the main thread, never inside the desktop's callback.

#include "Core/KeyboardShortcut.h"
#include "Platform/HotKeys.h"

#include <QtGlobal>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class HotKeyManager {
public:
    using Handler = std::function<void()>;

    // A press this soon after Quillet typed into another application may be that typing's own
    // echo (a shortcut on Ctrl+C would fire from every capture, and capture again), so it is
    // dropped.
    static constexpr double ownKeystrokeEcho = 0.3;

    // Becomes the shared manager and installs the desktop handler.
    HotKeyManager();
    // Gives back every registration and removes the desktop handler.
    ~HotKeyManager();
    HotKeyManager(const HotKeyManager&) = delete;
    HotKeyManager& operator=(const HotKeyManager&) = delete;

    // The newest manager still alive; presses are dispatched through it.
    static HotKeyManager* shared();
    // Whether pressing a shortcut with `modifiers` (hot-key bits) also switches the keyboard
    // layout on this desktop.
    static bool switchesLayout(quint32 modifiers);
    // Whether the desktop lets this application have hot keys at all; where it does not (a Wayland
    // compositor), the desktop's own key bindings run Quillet's command-line triggers instead.
    bool desktopOffersHotKeys() const { return eventHandlerRef != nullptr; }
    // Whether the desktop binds the shortcuts itself instead (a Wayland desktop's portal).
    static bool desktopBindsShortcuts();

    // A shortcut the desktop binds: the id and the words it knows it by, the combination proposed
    // to it, and what runs.
    struct DesktopShortcut {
        QString id;
        QString description;
        KeyboardShortcut proposed;
        Handler handler;
    };
    // The ids and words of Quillet's two shortcuts where the desktop binds them.
    static inline const QString previewShortcutID = QStringLiteral("polish-preview");
    static inline const QString instantShortcutID = QStringLiteral("polish-now");
    static inline const QString previewShortcutDescription =
        QStringLiteral("Polish selection with preview");
    static inline const QString instantShortcutDescription =
        QStringLiteral("Polish selection and replace now");
    // Posted (on the main queue) whenever the desktop tells what it assigned.
    static inline const QString desktopShortcutsChanged =
        QStringLiteral("QuilletDesktopShortcutsChanged");

    // Hands `shortcuts` to the desktop, which keeps what it assigned them before.
    void bindThroughDesktop(std::vector<DesktopShortcut> shortcuts);
    // Asks the desktop to take the proposed combinations of the shortcuts bound last afresh.
    void proposeAgain();
    // What the desktop assigned; empty before it has answered or where it binds nothing.
    static std::vector<DesktopShortcuts::Assignment> desktopAssignments();

    // Registers the combination (hot-key modifier bits) to run `handler`. A combination the desktop
    // refuses is not reported; it simply never fires.
    void registerHotKey(quint32 keyCode, quint32 modifiers, Handler handler);
    // Gives back every registration and forgets every handler; identifiers start again at 1.
    void unregisterAll();
    // Told by whatever types into other applications, each time it has.
    void noteOwnKeystrokes();

private:
    void installEventHandler();
    // The queued half of a press: looked up when it runs, so it reaches whoever has the identifier
    // then.
    static void dispatch(quint32 id);
    static void dispatchDesktopShortcut(const QString& id);

    std::vector<HotKeyRef> hotKeyRefs; // one per registration, null where it was refused
    HotKeyHandlerRef eventHandlerRef;
    std::map<quint32, Handler> handlers;
    std::map<QString, quint32> desktopIDs; // a desktop shortcut's id to its identifier here
    std::vector<DesktopShortcuts::Shortcut> boundThroughDesktop;
    quint32 nextID = 1;
    std::optional<double> ownKeystrokesAt;
};
