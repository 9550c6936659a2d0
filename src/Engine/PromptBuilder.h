#pragma once
// The texts sent to a model: system instructions per tone and the user prompt around the draft.
// Both engines send exactly these and nothing else.

#include "Engine/Tone.h"

#include <QString>

namespace PromptBuilder {

// The shared rules around the tone's own block, or a custom tone's instruction.
QString instructions(const Tone& tone);
// The fixed lead-in followed by the text exactly as given.
QString userPrompt(const QString& text);

} // namespace PromptBuilder
