#pragma once
// System-wide shortcuts that fire whichever application is frontmost: one desktop handler for
// hot-key presses, one registration per shortcut, and a table from identifier to what runs.
// Handlers always run later on the main thread, never inside the desktop's callback.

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

    std::vector<HotKeyRef> hotKeyRefs; // one per registration, null where it was refused
    HotKeyHandlerRef eventHandlerRef;
    std::map<quint32, Handler> handlers;
    quint32 nextID = 1;
    std::optional<double> ownKeystrokesAt;
};
