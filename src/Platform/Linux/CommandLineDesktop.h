#pragma once
// The services a command in a terminal needs of the desktop: the main queue and the on-device
// model. It opens no display and loads no GUI library; every other service is absent.

#include "Platform/Platform.h"

namespace CommandLineDesktop {
PlatformServices services();
}
