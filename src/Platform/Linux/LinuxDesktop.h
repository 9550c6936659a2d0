#pragma once
// The real desktop services of a Linux session.

#include "Platform/Platform.h"

namespace LinuxDesktop {
PlatformServices services();
}
