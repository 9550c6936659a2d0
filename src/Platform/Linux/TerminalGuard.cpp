/*
 * Withholds Ctrl+C and Ctrl+V from a terminal, looking up the application in front on key-down and
 * remembering the answer for the release.
 */
#include "Platform/Linux/TerminalGuard.h"

#include "Core/KeyCodes.h"
#include "Platform/Platform.h"
#include "Platform/Workspace.h"

bool TerminalGuard::keepsFromTerminal(const KeyEvent& event) {
    const bool copyOrPaste = (event.flags & ModifierFlag::command) &&
                             (event.keyCode == VirtualKey::c || event.keyCode == VirtualKey::v);
    if (event.keyDown) {
        Workspace& workspace = Platform::workspace();
        const ApplicationHandle frontmost =
            copyOrPaste ? workspace.frontmostApplication() : nullptr;
        // Another key going down clears the decision.
        keeping = frontmost && workspace.isTerminal(*frontmost);
    }
    return copyOrPaste && keeping;
}
