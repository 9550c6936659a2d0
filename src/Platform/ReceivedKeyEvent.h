#pragma once
// A key event delivered to one of this application's own windows, read in the system's vocabulary:
// a macOS virtual key code and NSEvent-style modifier flags. Ctrl reads as Command, Alt as Option
// and Super as Control, the same pairing the desktop backends use.

#include <QtGlobal>

#include <optional>

class QEvent;

struct ReceivedKeyEvent {
    // The event types of the system's vocabulary.
    enum class Type { keyDown = 10, keyUp = 11, flagsChanged = 12 };

    Type type = Type::keyDown;
    // The key by what its label reads (the key that types P is 35 on any layout), else by its
    // place on the keyboard; none when neither is known. Absent for modifier changes.
    std::optional<quint16> keyCode;
    quint64 modifierFlags = 0;

    // The key press or release `event` is, a modifier key's press or release being a modifier
    // change; none for any other event.
    static std::optional<ReceivedKeyEvent> from(const QEvent& event);
};
