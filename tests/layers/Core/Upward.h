#pragma once
// A vocabulary header that reaches up into the interfaces: the layer check must refuse it.

#include "Core/Vocabulary.h"
#include "Platform/Service.h"
#include <QString>
