#pragma once
// System-wide hot keys: key combinations that fire whichever application is frontmost. Key codes
// are macOS virtual key codes (35 is P) and modifiers the hot-key bits of KeyboardShortcut (Command
// 0x0100, Shift 0x0200, Option 0x0800, Control 0x1000); a backend translates both to its own
// keyboard (on Linux Command is Ctrl, Option is Alt and Control is Super).

#include <QtGlobal>

#include <functional>
#include <memory>

// What a registration is known by when its hot key fires: a four-character signature shared by all
// of an application's hot keys, and a number of the application's choosing.
struct HotKeyID {
    quint32 signature = 0;
    quint32 id = 0;

    bool operator==(const HotKeyID&) const = default;
};

// The signature of every Quillet hot key, "QWLK" as a four-character code.
inline constexpr quint32 quilletHotKeySignature = 0x51574C4B;

// The kind of hot-key event a handler is installed for.
enum class HotKeyEventKind { pressed, released };

// A registered combination, or an installed handler. Opaque to the system: each backend derives
// its own and keeps there what it needs to undo the registration.
class HotKeyRegistration {
public:
    virtual ~HotKeyRegistration() = default;
};
using HotKeyRef = std::shared_ptr<HotKeyRegistration>;

class HotKeyHandlerRegistration {
public:
    virtual ~HotKeyHandlerRegistration() = default;
};
using HotKeyHandlerRef = std::shared_ptr<HotKeyHandlerRegistration>;

class HotKeys {
public:
    // Called with the identifier of the registration whose hot key fired. It may be called on
    // whichever thread the backend reads the desktop's events on, so it should only hand the
    // identifier on (to the main queue) and return.
    using Handler = std::function<void(HotKeyID)>;

    virtual ~HotKeys() = default;

    // Calls `handler` for every event of `kind` of any of this application's registrations, until
    // it is removed; of several handlers for one kind, only the one installed last is called. Null
    // when the desktop offers no hot keys.
    virtual HotKeyHandlerRef installHandler(HotKeyEventKind kind, Handler handler) = 0;
    // Claims the combination for this application under `id`. Null when it cannot be had, for
    // instance because another application holds it or it is registered already.
    virtual HotKeyRef registerHotKey(quint32 keyCode, quint32 modifiers, HotKeyID id) = 0;
    // Gives the combination back; it no longer fires.
    virtual void unregisterHotKey(const HotKeyRef& registration) = 0;
    // Stops calling the handler.
    virtual void removeHandler(const HotKeyHandlerRef& handler) = 0;
    // The combinations of modifiers (hot-key bits) that also switch the keyboard layout on this
    // desktop: a shortcut holding one cannot be pressed without switching it.
    virtual std::vector<quint32> layoutSwitchModifiers() = 0;
};
