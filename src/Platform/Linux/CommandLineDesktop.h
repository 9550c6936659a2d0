#pragma once
// The services a command in a terminal needs of the desktop: the main queue, the on-device model
// and the keyring (over D-Bus). It opens no display and loads no GUI library; every other service
// is absent.

#include "Platform/Platform.h"

namespace CommandLineDesktop {
PlatformServices services();
}
