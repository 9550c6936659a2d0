#pragma once
// The Command keystrokes the text machinery types into other applications (Command-C to copy,
// Command-V to paste), and the wait for the user's own modifiers to come up first: a still-held
// Option from the hot key would turn Command-C into Command-Option-C.

#include <QString>
#include <QtGlobal>

#include <functional>

namespace CommandKeystroke {

// Serves the main loop in short slices until none of Shift, Control, Option and Command is held,
// or half a second has passed. Caps Lock does not count.
void waitForModifierRelease();
// What Quillet adds to a desktop's question whether it may press keys: an explanation shown
// first, and where the desktop's token for granting it again in a later session is kept.
struct PermissionAsking {
    std::function<void()> explain;
    std::function<QString()> savedToken;
    std::function<void(const QString& token)> saveToken;
};

// Whether the desktop takes synthesized keys now. Where it asks the user first, the first call of
// the session asks, serving the main loop until the answer (or a minute) has come; the answer
// holds for the rest of the session. The explanation comes first unless a saved token may spare
// the user the question.
bool canPost(const PermissionAsking& asking);
// Posts key-down and key-up of `keyCode` carrying exactly the Command flag; posts nothing when the
// desktop cannot make both events.
void post(quint16 keyCode);

} // namespace CommandKeystroke
