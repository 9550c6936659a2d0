/*
 * Converts tones to their stored and displayed names, finds built-in tones by stored name, and
 * decides whether a proposed custom tone is acceptable. A tone counts as custom when its name is
 * not empty, and that is tested before the built-in kind is read.
 */
#include "Engine/Tone.h"

#include "Core/Graphemes.h"

#include <algorithm>

// Checks nothing. An empty name would give a tone that counts as the built-in fixGrammar, since
// isCustom looks only at the name and kind keeps its default.
Tone Tone::custom(QString name, QString instruction) {
    Tone tone;
    tone.customName = std::move(name);
    tone.customInstruction = std::move(instruction);
    return tone;
}

std::optional<Tone::BuiltIn> Tone::builtIn() const {
    if (isCustom())
        return std::nullopt;
    return kind;
}

namespace Tones {

QString rawValue(const Tone& tone) {
    if (tone.isCustom())
        return tone.name();
    // Changing one of these strings would stop fromRawValue from recognising values stored under
    // the old one.
    switch (*tone.builtIn()) {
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

QString title(const Tone& tone) {
    if (tone.isCustom())
        return tone.name();
    switch (*tone.builtIn()) {
    case Tone::fixGrammar:
        return QStringLiteral("Fix Grammar");
    case Tone::professional:
        return QStringLiteral("Professional");
    case Tone::friendly:
        return QStringLiteral("Friendly");
    case Tone::concise:
        return QStringLiteral("Concise");
    }
    Q_UNREACHABLE();
}

// The first failed check decides the message: with eight earlier tones the count is reported,
// whatever the name.
std::optional<QString> customToneProblem(const QString& name, const QString& instruction,
                                         const std::vector<Tone>& earlier) {
    if (qsizetype(earlier.size()) >= maxCustomTones)
        return QStringLiteral("there may be %1 custom tones").arg(maxCustomTones);
    const qsizetype nameLength = Graphemes::count(name);
    if (nameLength < 1 || nameLength > maxNameLength)
        return QStringLiteral("a name is 1 to %1 characters").arg(maxNameLength);
    // Trimming finds white space at the ends; the category test also rejects control characters
    // inside, such as a tab or line feed.
    if (name.trimmed() != name || std::any_of(name.begin(), name.end(), [](QChar c) {
            return c.category() == QChar::Other_Control;
        }))
        return QStringLiteral("a name is one line without spaces at its ends");
    // Both forms are compared because they differ by more than case: "fixgrammar" matches a raw
    // value, "fix grammar" a title.
    for (Tone tone : all)
        if (name.compare(rawValue(tone), Qt::CaseInsensitive) == 0 ||
            name.compare(title(tone), Qt::CaseInsensitive) == 0)
            return QStringLiteral("the name \"%1\" is a built-in tone's").arg(name);
    for (const Tone& tone : earlier)
        if (name.compare(tone.name(), Qt::CaseInsensitive) == 0)
            return QStringLiteral("another tone has the name \"%1\"").arg(name);
    const qsizetype instructionLength = Graphemes::count(instruction);
    if (instructionLength < 1 || instructionLength > maxInstructionLength ||
        instruction.trimmed().isEmpty())
        return QStringLiteral("an instruction is 1 to %1 characters").arg(maxInstructionLength);
    return std::nullopt;
}

} // namespace Tones
