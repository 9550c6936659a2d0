#pragma once
// The screens and the pointer as Qt sees them.

#include "Platform/Screens.h"

class QtScreens final : public Screens {};
