#pragma once
// The menu's side of the update check: a progress alert while the check runs, then one alert for
// its result. Nothing here keeps state between checks; each call runs one check of its own.

#include "Updates/UpdateChecker.h"

namespace UpdateDialogs {

// The handler of "Check for Updates…". Returns once the progress alert has ended; the result alert
// opens when the check answers, on top of the progress alert while it is shown, or later when the
// user cancelled it (which does not stop the check).
void checkForUpdates();
// The same with the check given, so that its answer can be scripted.
void checkForUpdates(const std::function<void(UpdateChecker::Answer)>& check);

// Shows the alert for `result` and follows the button chosen: a download or the website opens in
// the desktop's web browser.
void presentUpdateResult(const UpdateChecker::Result& result);

} // namespace UpdateDialogs
