/*
 * Qt key events are turned into macOS key codes and modifier flags. A modifier key becomes a flags
 * change without a code; for other keys the code is sought first by the key's name, then by the
 * character on its label, and last by its place on the keyboard.
 */
#include "Platform/ReceivedKeyEvent.h"

#include "Core/KeyboardShortcut.h"
#include "Platform/KeyPositions.h"
#include "Platform/SyntheticInput.h"

#include <QHash>
#include <QKeyEvent>

#include <array>
#include <utility>

namespace {

// Some of these, such as AltGr and Hyper, have no flag of their own in modifierFlagsOf, yet they
// still count as modifier changes and not as typed keys.
bool isModifierKey(int key) {
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_Mode_switch:
        return true;
    default:
        return false;
    }
}

// The keys whose names are symbols rather than the character they type.
std::optional<quint16> specialKeyCode(int key) {
    // Shift+Tab arrives from Qt as Backtab, so both share code 48. Backspace (51) and forward
    // Delete (117) are separate keys.
    static const QHash<int, quint16> codes{
        {Qt::Key_Space, 49},   {Qt::Key_Return, 36},    {Qt::Key_Tab, 48},
        {Qt::Key_Backtab, 48}, {Qt::Key_Backspace, 51}, {Qt::Key_Delete, 117},
        {Qt::Key_Escape, 53},  {Qt::Key_Help, 114},     {Qt::Key_Home, 115},
        {Qt::Key_End, 119},    {Qt::Key_PageUp, 116},   {Qt::Key_PageDown, 121},
        {Qt::Key_Left, 123},   {Qt::Key_Right, 124},    {Qt::Key_Up, 126},
        {Qt::Key_Down, 125},   {Qt::Key_F1, 122},       {Qt::Key_F2, 120},
        {Qt::Key_F3, 99},      {Qt::Key_F4, 118},       {Qt::Key_F5, 96},
        {Qt::Key_F6, 97},      {Qt::Key_F7, 98},        {Qt::Key_F8, 100},
        {Qt::Key_F9, 101},     {Qt::Key_F10, 109},      {Qt::Key_F11, 103},
        {Qt::Key_F12, 111},
    };
    if (auto found = codes.constFind(key); found != codes.cend())
        return *found;
    return std::nullopt;
}

// P arrives as 0x50 and is looked up by its label, giving 35. A Cyrillic letter lies above the
// ASCII range and falls through to the scan code, as does a keypad 5, which would otherwise be
// taken for the 5 of the digit row.
std::optional<quint16> keyCodeOf(const QKeyEvent& event) {
    // The tables name the main block only; a numeric-pad key is known by its place.
    if (!(event.modifiers() & Qt::KeypadModifier)) {
        if (auto special = specialKeyCode(event.key()))
            return special;
        // Qt names a printable key by the character it types, capital for letters.
        if (event.key() > 0x20 && event.key() < 0x7F)
            if (auto labelled = KeyboardShortcut::keyCodeNamed(QString(QChar(event.key()))))
                return static_cast<quint16>(*labelled);
    }
    return KeyPositions::virtualKeyCodeAt(event.nativeScanCode());
}

// Ctrl+Shift gives command and shift together; Qt modifiers outside the table, such as the keypad
// mark, are dropped.
quint64 modifierFlagsOf(Qt::KeyboardModifiers modifiers) {
    static constexpr std::array<std::pair<Qt::KeyboardModifier, quint64>, 4> flags{{
        {Qt::ControlModifier, ModifierFlag::command},
        {Qt::AltModifier, ModifierFlag::option},
        {Qt::MetaModifier, ModifierFlag::control},
        {Qt::ShiftModifier, ModifierFlag::shift},
    }};
    quint64 result = 0;
    for (const auto& [modifier, flag] : flags)
        if (modifiers & modifier)
            result |= flag;
    return result;
}

} // namespace

std::optional<ReceivedKeyEvent> ReceivedKeyEvent::from(const QEvent& event) {
    if (event.type() != QEvent::KeyPress && event.type() != QEvent::KeyRelease)
        return std::nullopt;
    // The cast relies on the type check above: key presses and releases are QKeyEvents.
    const auto& key = static_cast<const QKeyEvent&>(event);
    ReceivedKeyEvent received;
    received.modifierFlags = modifierFlagsOf(key.modifiers());
    // keyCode stays empty for a modifier key, whether it went down or up.
    if (isModifierKey(key.key()))
        received.type = Type::flagsChanged;
    else {
        received.type = event.type() == QEvent::KeyPress ? Type::keyDown : Type::keyUp;
        received.keyCode = keyCodeOf(key);
    }
    return received;
}
