#pragma once
// Hot keys as passive key grabs on the root window (XGrabKey), each also grabbed with Caps Lock
// and NumLock on, since those count as modifiers to the X server. Presses are read from Qt's event
// stream; the root window's own key presses are never asked for. A combination another client
// holds is refused by the server: its registration is refused too, and that is logged once. When
// the keyboard's layout changes, every combination is grabbed again on its new key.

#include "Platform/HotKeys.h"

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <optional>
#include <set>
#include <utility>
#include <vector>

class X11HotKeys final : public HotKeys, private QAbstractNativeEventFilter {
public:
    X11HotKeys();
    ~X11HotKeys() override;

    HotKeyHandlerRef installHandler(HotKeyEventKind kind, Handler handler) override;
    HotKeyRef registerHotKey(quint32 keyCode, quint32 modifiers, HotKeyID id) override;
    void unregisterHotKey(const HotKeyRef& registration) override;
    void removeHandler(const HotKeyHandlerRef& handler) override;
    std::vector<quint32> layoutSwitchModifiers() override;

private:
    class Grab;
    class InstalledHandler;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    void dispatch(HotKeyEventKind kind, quint8 keycode, unsigned int state) const;
    void grabAgain();
    void reportTaken(const Grab& grab);

    std::vector<std::weak_ptr<Grab>> grabs;
    std::vector<std::weak_ptr<InstalledHandler>> handlers;
    // Combinations another client was found holding, so each is logged once.
    std::set<std::pair<quint32, quint32>> reportedTaken;
    std::optional<int> keyboardEventBase;
    QObject context; // grabs again after the event that told of the new layout
    bool grabAgainQueued = false;
};
