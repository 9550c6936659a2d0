#pragma once
// `quillet --polish` and `quillet --polish-now`: the triggers a desktop's own key bindings call
// where no application may grab keys (a Wayland compositor). Each asks the running copy, over its
// name on the session bus, to run the flow on the current selection, exactly as a hot key would;
// without a running copy it starts one first and waits for it to take its name.

#include "Workflow/ServicesBus.h"

#include <QDBusConnection>
#include <QString>

namespace TriggerCommand {

// Asks for `flow` on `bus`, starting `program` when no copy answers there; returns the process's
// exit status and says on standard error what went wrong.
int run(ServicesBus::SelectionFlow flow, QDBusConnection bus, const QString& program);

} // namespace TriggerCommand
