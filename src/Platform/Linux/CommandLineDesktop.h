#pragma once
// The services a command in a terminal needs of the desktop: the main queue and the on-device
// model. It opens no display and loads no GUI or D-Bus library; the keyring is the caller's to add
// (the entry loads it only when it is used), and every other service is absent.

#include "Platform/Platform.h"

namespace CommandLineDesktop {
PlatformServices services();
}
