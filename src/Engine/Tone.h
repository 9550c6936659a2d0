#pragma once
// The rewrite tones: the four built in, and the user's own, each a name and the instruction that
// takes the place of a built-in tone's own. A tone's raw value (a built-in tone's case name, a
// custom tone's name) is its stored form and its identity.

#include <QString>

#include <array>
#include <optional>
#include <vector>

class Tone {
public:
    enum BuiltIn { fixGrammar, professional, friendly, concise };

    // A built-in tone stands for itself: `Tone::concise` is a Tone.
    Tone(BuiltIn builtIn) : kind(builtIn) {}
    // The user's own; Tones::customToneProblem says first whether it may be.
    static Tone custom(QString name, QString instruction);

    // Which built-in tone this is; nothing for a custom one.
    std::optional<BuiltIn> builtIn() const;
    bool isCustom() const { return !customName.isEmpty(); }
    // A custom tone's name and instruction; empty for a built-in one.
    const QString& name() const { return customName; }
    const QString& instruction() const { return customInstruction; }

    bool operator==(const Tone&) const = default;

private:
    Tone() = default;

    BuiltIn kind = fixGrammar;
    QString customName;
    QString customInstruction;
};

namespace Tones {

// The built-in tones, in the order pickers and menus list them; custom tones follow them.
inline constexpr std::array<Tone::BuiltIn, 4> all{Tone::fixGrammar, Tone::professional,
                                                  Tone::friendly, Tone::concise};

// How many custom tones there may be, and how long their names and instructions may be, in
// characters.
inline constexpr qsizetype maxCustomTones = 8;
inline constexpr qsizetype maxNameLength = 24;
inline constexpr qsizetype maxInstructionLength = 2000;

QString rawValue(const Tone& tone);
// Exact, case-sensitive match of a built-in raw value; anything else is no tone.
std::optional<Tone> fromRawValue(const QString& raw);
// What the pickers and menus show: a built-in tone's title, a custom tone's name.
QString title(const Tone& tone);
// Why `name` and `instruction` cannot make the custom tone that follows `earlier`, or nothing when
// they can. A name is 1 to 24 characters on one line, without spaces at its ends, neither a
// built-in tone's raw value or title nor, in any letter case, an earlier tone's name; an
// instruction is 1 to 2,000 characters, not all of them spaces; eight tones at most.
std::optional<QString> customToneProblem(const QString& name, const QString& instruction,
                                         const std::vector<Tone>& earlier = {});

} // namespace Tones
