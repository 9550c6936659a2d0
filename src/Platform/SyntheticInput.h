#pragma once
// Synthesized keyboard input and the state of the keyboard, in the key codes and modifier flags of
// Core/KeyCodes.h.

#include "Core/KeyCodes.h"

#include <QString>
#include <QtGlobal>

#include <functional>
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

// Whether the user lets Quillet post keys, on a desktop that asks first.
enum class KeystrokePermission {
    granted,  // nothing to ask, or the user said yes
    askFirst, // not asked yet this session
    refused,  // the user said no; not asked again this session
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
    // Granted unless the desktop asks the user before it takes synthesized keys.
    virtual KeystrokePermission keystrokePermission() { return KeystrokePermission::granted; }
    // Asks the user through the desktop; `answered` runs on the main thread with the answer (at
    // once where nothing is asked), which keystrokePermission() tells from then on. A desktop may
    // give a token with a grant, with which it grants again in a later session without asking:
    // `restoreToken` is an earlier session's (empty: none), the answer's is the one to keep
    // (empty: none).
    using PermissionAnswer = std::function<void(bool granted, const QString& restoreToken)>;
    virtual void requestKeystrokePermission(const QString& restoreToken,
                                            PermissionAnswer answered) {
        answered(true, restoreToken);
    }
};
