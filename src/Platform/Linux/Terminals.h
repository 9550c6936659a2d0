#pragma once
// Terminal emulators, known by name. Ctrl+C in a terminal interrupts the program running in it (in
// xterm even Ctrl+Shift+C does), and a paste there is added to the command line rather than put
// over the selection, so nothing is ever typed into one. A name is only one of the signs: the
// workspace also asks the window's other names and the accessibility role.

#include <QString>

class RunningApplication;

namespace Terminals {

// Whether `name` (a desktop-file id, a window class or instance, a command name) is a terminal's.
bool isTerminalName(const QString& name);
// Whether `application` is a terminal: by any of its names, or by the role of its focused object
// (VTE and Konsole say what they are whatever they are called).
bool isTerminal(const RunningApplication& application);

} // namespace Terminals
