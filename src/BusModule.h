#pragma once
// The part of `quillet` that speaks to the session bus: the keyring (through QtKeychain) and the
// hand-over of --polish and --polish-now to the running copy. It is a module of its own, installed
// beside the tray application and loaded only when one of them runs, so that `quillet polish` with
// a local engine loads no D-Bus library: each one costs all its relocations at every start.

#include "Workflow/ServicesBus.h"

#include <memory>
#include <string>

class Keyring;

namespace BusModule {

// What the module exports, with C linkage.
using MakeKeyring = Keyring* (*)();
using Trigger = int (*)(ServicesBus::SelectionFlow flow, const char* program);
inline constexpr char makeKeyringSymbol[] = "quilletBusKeyring";
inline constexpr char triggerSymbol[] = "quilletBusTrigger";

// A keyring that loads the module at `path` when it is first used; when the module cannot be
// loaded it says why on standard error and answers as a desktop without a keyring does.
std::unique_ptr<Keyring> keyring(std::string path);

// Runs `quillet --polish` or `--polish-now` (TriggerCommand) from the module at `path`, with
// `program` started when no copy runs; returns the process's exit status.
int trigger(const std::string& path, ServicesBus::SelectionFlow flow, const char* program);

} // namespace BusModule
