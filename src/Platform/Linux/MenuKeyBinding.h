#pragma once
// Reads a menu item's shortcut out of the key binding AT-SPI gives for its action, as the command
// character and modifiers the system expects of a menu item. GTK writes "mnemonic;path;accelerator"
// with the accelerator like "<Primary><Shift>v"; Qt writes the shortcut alone, like "Ctrl+Shift+V".
// Ctrl stands for Command, Alt for Option and Super for Control, as everywhere on this desktop.

#include <QString>
#include <QtGlobal>

#include <optional>

// The menu-modifier encoding of "AXMenuItemCmdModifiers": 0 is Command alone.
namespace MenuModifier {
inline constexpr qint64 shift = 1;
inline constexpr qint64 option = 2;
inline constexpr qint64 control = 4;
inline constexpr qint64 noCommand = 8;
} // namespace MenuModifier

struct MenuShortcut {
    QString character; // one character, as the binding writes it
    qint64 modifiers = 0;

    bool operator==(const MenuShortcut&) const = default;
};

namespace MenuKeyBinding {
// None when the binding holds no accelerator, or its key is not a single character (F1, Delete).
std::optional<MenuShortcut> shortcut(const QString& binding);
} // namespace MenuKeyBinding
