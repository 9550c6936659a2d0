#pragma once
// The on-device language model of a Linux desktop.

#include "Platform/LanguageModel.h"

class LinuxLanguageModel final : public LanguageModel {};
