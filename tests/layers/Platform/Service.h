#pragma once
// An interface over the vocabulary, as its layer allows.

#include "Core/Vocabulary.h"
