#pragma once
// The same reach, written relative to the header's own folder.

#include "../Platform/Service.h"
#include "Vocabulary.h"
