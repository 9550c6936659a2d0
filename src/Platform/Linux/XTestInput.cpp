/*
 * Key events are typed through XTest, with the modifiers handled around each key: on a press,
 * holdOnly brings them in line with the event's flags before the key goes down, and on a release
 * the key comes up before the modifiers that were pressed for it. pressedModifiers carries that
 * debt from press to release, so a press needs its release to follow. Events the terminal guard
 * holds back never reach this path.
 */
#include "Platform/Linux/XTestInput.h"

#include "Core/KeyCodes.h"
#include "Platform/Linux/KeyboardGrab.h"
#include "Platform/Linux/QtPasteboard.h"
#include "Platform/Linux/X11Connection.h"
#include "Platform/Linux/X11Keymap.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <array>

namespace {

// Carries no state: typing an event never looks at its source.
class XTestSource final : public KeyEventSource {};

// `mask` finds the keycodes that count as the modifier; `key` is the one to press when none of
// them is down.
struct Modifier {
    quint64 flag;
    unsigned int mask;
    quint8 key;
};

std::array<Modifier, 4> modifiers() {
    const X11Keymap::Masks masks = X11Keymap::masks();
    const X11Keymap::ModifierKeys keys = X11Keymap::modifierKeys();
    return {Modifier{ModifierFlag::shift, masks.shift, keys.shift},
            Modifier{ModifierFlag::command, masks.command, keys.command},
            Modifier{ModifierFlag::option, masks.option, keys.option},
            Modifier{ModifierFlag::control, masks.control, keys.control}};
}

// A snapshot taken at construction, one bit for each of 256 keycodes: keycode 38 is bit 6 of byte
// 4. Keys pressed or released later do not show in it.
class KeysDown {
public:
    explicit KeysDown(Display* connection) { XQueryKeymap(connection, bits.data()); }
    bool contains(quint8 keycode) const { return bits[keycode / 8] & (1 << (keycode % 8)); }

private:
    std::array<char, 32> bits{};
};

} // namespace

XTestInput::XTestInput(QtPasteboard& pasteboard) : pasteboard(pasteboard) {}

quint64 XTestInput::modifierFlags() {
    Display* connection = X11::display();
    if (!connection)
        return 0;
    const KeysDown down(connection);
    quint64 flags = 0;
    for (const Modifier& modifier : modifiers()) {
        const auto keycodes = X11Keymap::keycodesOf(modifier.mask);
        if (std::any_of(keycodes.begin(), keycodes.end(),
                        [&down](quint8 keycode) { return down.contains(keycode); }))
            flags |= modifier.flag;
    }
    // Caps Lock stays on with its key up, so it is read from the locked modifiers and not from the
    // keys that are down.
    XkbStateRec state{};
    if (XkbGetState(connection, XkbUseCoreKbd, &state) == Success && (state.locked_mods & LockMask))
        flags |= ModifierFlag::capsLock;
    return flags;
}

std::shared_ptr<KeyEventSource> XTestInput::createEventSource() {
    return X11::display() ? std::make_shared<XTestSource>() : nullptr;
}

std::optional<KeyEvent> XTestInput::createKeyEvent(const std::shared_ptr<KeyEventSource>& source,
                                                   quint16 keyCode, bool keyDown) {
    // A key the current layout cannot place is refused here, before the caller has an event to
    // post.
    if (!X11::display() || !X11Keymap::keycode(keyCode))
        return std::nullopt;
    return KeyEvent{source, keyCode, keyDown, 0};
}

void XTestInput::post(const KeyEvent& event) {
    if (!terminalGuard.keepsFromTerminal(event)) {
        type(event.keyCode, event.keyDown, event.flags);
        return;
    }
    // Nothing reaches the terminal: a copy takes PRIMARY, which holds what is selected there, and
    // a paste is dropped.
    if (event.keyDown && event.keyCode == VirtualKey::c)
        if (const auto selected = pasteboard.selectionText())
            pasteboard.setString(*selected);
}

bool XTestInput::isSecureInputEnabled() {
    return KeyboardGrab::heldByAnotherClient();
}

void XTestInput::type(quint16 keyCode, bool keyDown, quint64 flags) {
    Display* connection = X11::display();
    const auto keycode = X11Keymap::keycode(keyCode);
    if (!connection || !keycode)
        return;
    if (keyDown) {
        holdOnly(flags);
        XTestFakeKeyEvent(connection, *keycode, True, CurrentTime);
    } else {
        XTestFakeKeyEvent(connection, *keycode, False, CurrentTime);
        // Let go in the reverse order of pressing: Shift then Ctrl went down, so Ctrl then Shift
        // come up.
        for (auto modifier = pressedModifiers.rbegin(); modifier != pressedModifiers.rend();
             ++modifier)
            XTestFakeKeyEvent(connection, *modifier, False, CurrentTime);
        pressedModifiers.clear();
    }
    // Xlib buffers the requests, those of holdOnly included, until they are flushed.
    XFlush(connection);
}

void XTestInput::holdOnly(quint64 flags) {
    Display* connection = X11::display();
    const KeysDown down(connection);
    for (const Modifier& modifier : modifiers()) {
        const auto keycodes = X11Keymap::keycodesOf(modifier.mask);
        bool held = false;
        for (const quint8 keycode : keycodes) {
            if (!down.contains(keycode))
                continue;
            if (flags & modifier.flag)
                held = true;
            else // the user's own key, still down from the hot key
                XTestFakeKeyEvent(connection, keycode, False, CurrentTime);
        }
        // Only keys pressed here are recorded. If Command is wanted while the user holds Ctrl and
        // Alt, Alt is let go, Ctrl counts as held, and the later release leaves Ctrl alone.
        if ((flags & modifier.flag) && !held) {
            XTestFakeKeyEvent(connection, modifier.key, True, CurrentTime);
            pressedModifiers.push_back(modifier.key);
        }
    }
}
