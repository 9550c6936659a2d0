#pragma once
// One global shortcut: a virtual key code and the hot-key modifier bits, the form in which
// shortcuts are stored, registered and shown.

#include <QString>
#include <QtGlobal>

#include <optional>

struct KeyboardShortcut {
    // Hot-key modifier bits.
    static constexpr quint32 cmdKey = 0x0100;
    static constexpr quint32 shiftKey = 0x0200;
    static constexpr quint32 optionKey = 0x0800;
    static constexpr quint32 controlKey = 0x1000;

    quint32 keyCode = 0;
    quint32 carbonModifiers = 0;

    // The modifier symbols in the fixed order Control, Option, Shift, Command, then the key's name.
    QString displayString() const;
    // The shortcut as this desktop's keyboards label it, for what the user reads: Ctrl (Command),
    // Alt (Option), Shift, Super (Control) in this order, then the key's name, joined with "+", so
    // "Ctrl+Alt+P".
    QString desktopDisplayString() const;

    // The key's name on a US layout, or "Key " and the code for keys without one.
    static QString keyName(quint32 keyCode);
    // The key code of the US-layout key printed with `name` ("P" gives 35), for the keys named by
    // the character they type; none for any other name.
    static std::optional<quint32> keyCodeNamed(const QString& name);
    // The hot-key modifier bits of a set of event modifier flags (ModifierFlag); flags without a
    // hot-key counterpart (Caps Lock, Function, ...) are ignored.
    static quint32 carbonModifiersFrom(quint64 modifierFlags);

    bool operator==(const KeyboardShortcut&) const = default;
};
