#pragma once
// System-wide hot keys: key combinations that fire whichever application is frontmost. Key codes
// are macOS virtual key codes (35 is P) and modifiers the hot-key bits of KeyboardShortcut (Command
// 0x0100, Shift 0x0200, Option 0x0800, Control 0x1000); a backend translates both to its own
// keyboard (on Linux Command is Ctrl, Option is Alt and Control is Super).

#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <vector>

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

// Shortcuts that the desktop binds for the application, where it lets no application grab keys
// but binds them itself (a Wayland desktop's global shortcuts portal): the application names each
// shortcut and proposes a combination; the desktop decides, may let the user change it in its own
// settings, and says what it assigned.
class DesktopShortcuts {
public:
    struct Shortcut {
        QString id;          // the same in every run: the desktop keeps its binding under it
        QString description; // shown in the desktop's settings
        quint32 keyCode = 0; // the proposed combination, as a hot key's
        quint32 modifiers = 0;
    };
    struct Assignment {
        QString id;
        QString trigger; // as the desktop writes it ("Ctrl+Alt+P"); empty when it assigned none
        bool operator==(const Assignment&) const = default;
    };
    // Both called on the main thread.
    using Activated = std::function<void(const QString& id)>;
    using Assigned = std::function<void(const std::vector<Assignment>& assignments)>;

    virtual ~DesktopShortcuts() = default;

    // Called when a shortcut is pressed, and whenever the assignments change; replaces the
    // handlers set before.
    virtual void setHandlers(Activated activated, Assigned assigned) = 0;
    // Hands the shortcuts to the desktop. What it assigned in an earlier run stands (the user may
    // have changed it there); only shortcuts it does not know yet are proposed, unless
    // `proposeAgain`, which asks it to take the proposed combinations afresh.
    virtual void bind(const std::vector<Shortcut>& shortcuts, bool proposeAgain) = 0;
    // What the desktop assigned, as it last said; empty before it has answered.
    virtual std::vector<Assignment> assignments() const = 0;
    // Whether openSettings() can show the desktop's settings of these shortcuts.
    virtual bool canOpenSettings() const = 0;
    virtual void openSettings() = 0;
};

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
    // Where the desktop binds shortcuts itself, what binds them there; null where the application
    // registers its own hot keys, or the desktop offers neither.
    virtual DesktopShortcuts* desktopShortcuts() { return nullptr; }
};
