#include "Engine/Tone.h"

namespace Tones {

QString rawValue(Tone tone) {
    switch (tone) {
    case Tone::fixGrammar:
        return QStringLiteral("fixGrammar");
    case Tone::professional:
        return QStringLiteral("professional");
    case Tone::friendly:
        return QStringLiteral("friendly");
    case Tone::concise:
        return QStringLiteral("concise");
    }
    Q_UNREACHABLE();
}

std::optional<Tone> fromRawValue(const QString& raw) {
    for (Tone tone : all)
        if (rawValue(tone) == raw)
            return tone;
    return std::nullopt;
}

} // namespace Tones
