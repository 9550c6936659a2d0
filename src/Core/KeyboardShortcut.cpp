/*
 * Turns a shortcut's key code and modifier bits into text, and event modifier flags into those
 * bits. Both display methods walk a small table of modifier bits, whose row order is the order
 * shown, and then append keyName(). Names come from two constant tables, one for special keys and
 * one for keys that print a character; keyCodeNamed() searches only the second, backwards from
 * name to code.
 */
#include "Core/KeyboardShortcut.h"

#include "Core/KeyCodes.h"

#include <QHash>
#include <QStringList>

#include <array>
#include <utility>

namespace {

using NameTable = QHash<quint32, QString>;

// Built on the first call and kept for the process's lifetime, so iterators and references into it
// stay valid. No code appears in both this table and letterNames().
const NameTable& specialKeyNames() {
    static const NameTable names{
        {49, QStringLiteral("Space")},   {36, QStringLiteral("\u21A9")},
        {48, QStringLiteral("\u21E5")},  {51, QStringLiteral("\u232B")},
        {117, QStringLiteral("\u2326")}, {53, QStringLiteral("\u238B")},
        {114, QStringLiteral("Insert")}, {115, QStringLiteral("\u2196")},
        {119, QStringLiteral("\u2198")}, {116, QStringLiteral("\u21DE")},
        {121, QStringLiteral("\u21DF")}, {123, QStringLiteral("\u2190")},
        {124, QStringLiteral("\u2192")}, {126, QStringLiteral("\u2191")},
        {125, QStringLiteral("\u2193")}, {122, QStringLiteral("F1")},
        {120, QStringLiteral("F2")},     {99, QStringLiteral("F3")},
        {118, QStringLiteral("F4")},     {96, QStringLiteral("F5")},
        {97, QStringLiteral("F6")},      {98, QStringLiteral("F7")},
        {100, QStringLiteral("F8")},     {101, QStringLiteral("F9")},
        {109, QStringLiteral("F10")},    {103, QStringLiteral("F11")},
        {111, QStringLiteral("F12")},
    };
    return names;
}

// The character printed on each key of a US layout, whatever layout the user has.
const NameTable& letterNames() {
    static const NameTable names{
        {0, QStringLiteral("A")},  {11, QStringLiteral("B")},  {8, QStringLiteral("C")},
        {2, QStringLiteral("D")},  {14, QStringLiteral("E")},  {3, QStringLiteral("F")},
        {5, QStringLiteral("G")},  {4, QStringLiteral("H")},   {34, QStringLiteral("I")},
        {38, QStringLiteral("J")}, {40, QStringLiteral("K")},  {37, QStringLiteral("L")},
        {46, QStringLiteral("M")}, {45, QStringLiteral("N")},  {31, QStringLiteral("O")},
        {35, QStringLiteral("P")}, {12, QStringLiteral("Q")},  {15, QStringLiteral("R")},
        {1, QStringLiteral("S")},  {17, QStringLiteral("T")},  {32, QStringLiteral("U")},
        {9, QStringLiteral("V")},  {13, QStringLiteral("W")},  {7, QStringLiteral("X")},
        {16, QStringLiteral("Y")}, {6, QStringLiteral("Z")},   {29, QStringLiteral("0")},
        {18, QStringLiteral("1")}, {19, QStringLiteral("2")},  {20, QStringLiteral("3")},
        {21, QStringLiteral("4")}, {23, QStringLiteral("5")},  {22, QStringLiteral("6")},
        {26, QStringLiteral("7")}, {28, QStringLiteral("8")},  {25, QStringLiteral("9")},
        {27, QStringLiteral("-")}, {24, QStringLiteral("=")},  {33, QStringLiteral("[")},
        {30, QStringLiteral("]")}, {42, QStringLiteral("\\")}, {41, QStringLiteral(";")},
        {39, QStringLiteral("'")}, {43, QStringLiteral(",")},  {47, QStringLiteral(".")},
        {44, QStringLiteral("/")}, {50, QStringLiteral("`")},
    };
    return names;
}

} // namespace

// Code 35 with modifiers 0x0900 (optionKey 0x0800 and cmdKey 0x0100) gives the Option symbol, the
// Command symbol and then P, with no separator.
QString KeyboardShortcut::displayString() const {
    static constexpr std::array<std::pair<quint32, char16_t>, 4> symbols{{
        {controlKey, u'\u2303'},
        {optionKey, u'\u2325'},
        {shiftKey, u'\u21E7'},
        {cmdKey, u'\u2318'},
    }};
    QString text;
    for (const auto& [bit, symbol] : symbols)
        if (carbonModifiers & bit)
            text += QChar(symbol);
    return text + keyName(keyCode);
}

// The same 0x0900 with code 35 reads "Ctrl+Alt+P" here, because cmdKey has the first row and
// optionKey the second.
QString KeyboardShortcut::desktopDisplayString() const {
    static constexpr std::array<std::pair<quint32, const char*>, 4> words{{
        {cmdKey, "Ctrl"},
        {optionKey, "Alt"},
        {shiftKey, "Shift"},
        {controlKey, "Super"},
    }};
    QStringList parts;
    for (const auto& [bit, word] : words)
        if (carbonModifiers & bit)
            parts << QString::fromLatin1(word);
    parts << keyName(keyCode);
    // The key's name is a part like the modifiers, so a shortcut without modifiers is the bare
    // name with no "+".
    return parts.join(u'+');
}

// Never returns an empty name: code 10 is in neither table and gives "Key 10". Code 0 is a real
// key, so a default-constructed shortcut reads "A".
QString KeyboardShortcut::keyName(quint32 keyCode) {
    if (auto special = specialKeyNames().constFind(keyCode); special != specialKeyNames().cend())
        return *special;
    if (auto letter = letterNames().constFind(keyCode); letter != letterNames().cend())
        return *letter;
    return QStringLiteral("Key %1").arg(keyCode);
}

// Scans the values, since the table is keyed by code. The hash has no fixed order, so the result
// is definite only because each name occurs once. The comparison is exact: "p" finds nothing, and
// neither does "Space", which is in the other table.
std::optional<quint32> KeyboardShortcut::keyCodeNamed(const QString& name) {
    const NameTable& names = letterNames();
    for (auto entry = names.cbegin(); entry != names.cend(); ++entry)
        if (entry.value() == name)
            return entry.key();
    return std::nullopt;
}

// Command with Shift, 0x120000, becomes 0x0300; adding Caps Lock makes it 0x130000 and the result
// stays 0x0300, as no row tests that bit.
quint32 KeyboardShortcut::carbonModifiersFrom(quint64 modifierFlags) {
    static constexpr std::array<std::pair<quint64, quint32>, 4> bits{{
        {ModifierFlag::command, cmdKey},
        {ModifierFlag::option, optionKey},
        {ModifierFlag::control, controlKey},
        {ModifierFlag::shift, shiftKey},
    }};
    quint32 modifiers = 0;
    for (const auto& [flag, bit] : bits)
        if (modifierFlags & flag)
            modifiers |= bit;
    return modifiers;
}
