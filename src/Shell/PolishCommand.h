#pragma once
// `quillet polish`: rewrites a draft read from standard input and prints the cleaned rewrite, for
// terminals, scripts and desktop key binders. It runs without a display and shows no window.

#include <QStringList>

class Settings;

namespace PolishCommand {

// Runs the command with the arguments that follow "polish", serving the main loop until the
// rewrite has ended, and returns the process's exit status. The engine is the one the settings
// choose, unless the arguments choose another for this run.
int run(const QStringList& arguments, Settings& settings);

} // namespace PolishCommand
