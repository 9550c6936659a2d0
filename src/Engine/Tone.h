#pragma once
// The four rewrite tones. A tone's raw value is its case name; it is the stored form and its
// identity.

#include <QString>

#include <array>
#include <optional>

enum class Tone { fixGrammar, professional, friendly, concise };

namespace Tones {

// Every tone, in the order pickers and menus list them.
inline constexpr std::array<Tone, 4> all{Tone::fixGrammar, Tone::professional, Tone::friendly,
                                         Tone::concise};

QString rawValue(Tone tone);
// Exact, case-sensitive match of a raw value; anything else is no tone.
std::optional<Tone> fromRawValue(const QString& raw);

} // namespace Tones
