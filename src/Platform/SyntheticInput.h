#pragma once
// Synthesized keyboard input and the state of the keyboard, in the key codes and modifier flags of
// Core/KeyCodes.h.

#include "Core/KeyCodes.h"

#include <QtGlobal>

#include <memory>
#include <optional>

// Where synthesized events come from; opaque to the system.
class KeyEventSource {
public:
    virtual ~KeyEventSource() = default;
};

// One key going down or up, with exactly the modifier flags it carries.
struct KeyEvent {
    std::shared_ptr<KeyEventSource> source;
    quint16 keyCode = 0;
    bool keyDown = true;
    quint64 flags = 0;
};

class SyntheticInput {
public:
    virtual ~SyntheticInput() = default;

    // The modifier flags held right now, by any keyboard of the session.
    virtual quint64 modifierFlags() = 0;
    // A source for events posted on behalf of the session's combined state; null when none.
    virtual std::shared_ptr<KeyEventSource> createEventSource() = 0;
    // An event for `keyCode`, or none when the desktop cannot make one.
    virtual std::optional<KeyEvent> createKeyEvent(const std::shared_ptr<KeyEventSource>& source,
                                                   quint16 keyCode, bool keyDown) = 0;
    // Delivers the event to the frontmost application as if typed.
    virtual void post(const KeyEvent& event) = 0;
    // True while some application has secure keyboard entry on; synthesized keys do not arrive
    // then.
    virtual bool isSecureInputEnabled() = 0;
};
