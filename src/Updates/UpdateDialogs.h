#pragma once
// The menu's side of the update check: a progress alert while the check runs, then one alert for
// its result. Nothing here keeps state between checks; each call runs one check of its own.

#include "Updates/UpdateChecker.h"

namespace UpdateDialogs {

// The handler of "Check for Updates…". Returns once the progress alert has ended; the result alert
// opens when the check answers, on top of the progress alert. Cancel stops the check, and no
// result follows.
void checkForUpdates();
// The same with the check given, so that its answer can be scripted.
void checkForUpdates(const std::function<UpdateChecker::Cancel(UpdateChecker::Answer)>& check);

// Shows the alert for `result` and follows the button chosen: a download or the website opens in
// the desktop's web browser.
void presentUpdateResult(const UpdateChecker::Result& result);

} // namespace UpdateDialogs
