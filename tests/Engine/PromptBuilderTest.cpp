/*
 * Fixes the exact wording of the prompts and the rules for tones. An instruction text is a common
 * head, a block for the tone and a common tail; the tests compare its lengths and its bytes, and
 * check that a custom tone swaps the middle part alone. Others cover the parsing of raw tone
 * names, the limits on custom tones and the user prompt. A change of wording therefore has to be
 * made here too, in the literals and in the numbers derived from them.
 */
#include "Engine/PromptBuilder.h"
#include "Engine/Tone.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <vector>

namespace {

// The space at the end counts: the tone block follows directly, and the offset of 49 used further
// down includes it.
const QString head = QStringLiteral("Improve the writing of the user's draft message. ");

TEST(Tone, RawValuesParseExactlyAndInOrder) {
    const QStringList expected{"fixGrammar", "professional", "friendly", "concise"};
    // Asserted, not just expected, because the loop indexes the expected names by position.
    ASSERT_EQ(Tones::all.size(), 4u);
    for (std::size_t i = 0; i < Tones::all.size(); ++i) {
        EXPECT_EQ(Tones::rawValue(Tones::all[i]), expected[int(i)]);
        EXPECT_EQ(Tones::fromRawValue(expected[int(i)]), Tones::all[i]);
    }
    // Near misses in letter case or with a space at either end must give no tone, rather than the
    // closest one.
    for (const char* near : {"FixGrammar", "fixgrammar", " concise", "concise ", "", "Concise"})
        EXPECT_EQ(Tones::fromRawValue(QString::fromUtf8(near)), std::nullopt) << near;
}

// A custom instruction takes the tone block's place; the head and the rules of the tail stay.
TEST(PromptBuilder, ACustomInstructionReplacesTheToneBlockAlone) {
    const QString own = QStringLiteral("Turn the text into a polite reminder.");
    const QString text = PromptBuilder::instructions(Tone::custom("Reminder", own));
    const QString builtIn = PromptBuilder::instructions(Tone::friendly);
    // Cut at the first blank line of a built-in prompt, so the tail begins with the two line feeds
    // that separate it from the tone block.
    const QString tail = builtIn.sliced(builtIn.indexOf(QStringLiteral("\n\n")));
    EXPECT_EQ(text, head + own + tail);
    // Makes sure that the cut really holds the rules; the comparison above takes the tail from the
    // builder itself and would not notice if they were gone.
    EXPECT_TRUE(tail.contains(QStringLiteral("never answer it")));
}

// The first field names the test case; toneName is the name being tried out.
struct ToneCase {
    const char* name;
    QString toneName;
    QString instruction;
    bool accepted;
};

void PrintTo(const ToneCase& c, std::ostream* out) {
    *out << c.name;
}

class CustomToneBounds : public testing::TestWithParam<ToneCase> {};

TEST_P(CustomToneBounds, AcceptOnlySoundNamesAndInstructions) {
    const auto& [name, toneName, instruction, accepted] = GetParam();
    // An existing custom tone that new names can clash with.
    const std::vector<Tone> earlier{Tone::custom("Pirate", "Talk like a pirate.")};
    // An empty optional means accepted; otherwise it holds the text of the problem, which is
    // printed if the case fails.
    const std::optional<QString> problem = Tones::customToneProblem(toneName, instruction, earlier);
    EXPECT_EQ(!problem, accepted) << (problem ? problem->toStdString() : "accepted");
}

// Two people joined into one visible character, which takes five UTF-16 units. Repeated 24 times
// it has 120 units, so a limit counted in units would refuse it.
const QString family = QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9");

// Both limits are tested on either side: 24 and 25 characters for a name, 2000 and 2001 for an
// instruction. Clashes are found regardless of letter case, as "pirate" is refused because of
// "Pirate". An instruction of white space alone is refused like an empty one.
INSTANTIATE_TEST_SUITE_P(
    Cases, CustomToneBounds,
    testing::Values(ToneCase{"plain", "Reminder", "Make it a reminder.", true},
                    ToneCase{"oneCharacter", "R", "x", true},
                    ToneCase{"longestName", QString(24, u'n'), "x", true},
                    ToneCase{"nameTooLong", QString(25, u'n'), "x", false},
                    // Characters as the user sees them: 24 emoji of two people each are 24.
                    ToneCase{"emojiName", family.repeated(24), "x", true},
                    ToneCase{"emptyName", "", "x", false},
                    ToneCase{"spaceAtEnd", "Reminder ", "x", false},
                    ToneCase{"twoLines", "Re\nminder", "x", false},
                    ToneCase{"builtInRawValue", "concise", "x", false},
                    ToneCase{"builtInTitle", "fix grammar", "x", false},
                    ToneCase{"earlierName", "pirate", "x", false},
                    ToneCase{"longestInstruction", "Long", QString(2000, u'i'), true},
                    ToneCase{"instructionTooLong", "Long", QString(2001, u'i'), false},
                    ToneCase{"emptyInstruction", "Empty", "", false},
                    ToneCase{"blankInstruction", "Blank", " \n ", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Tone, NoMoreThanEightCustomTones) {
    std::vector<Tone> earlier;
    // The names run from "Tone 0" to "Tone 7" and differ, so no clash can be the reason for a
    // refusal.
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(Tones::customToneProblem(QString("Tone %1").arg(i), "x", earlier), std::nullopt);
        earlier.push_back(Tone::custom(QString("Tone %1").arg(i), "x"));
    }
    // Name and instruction would pass on their own; only the eight earlier tones stand in the way.
    EXPECT_NE(Tones::customToneProblem("Ninth", "x", earlier), std::nullopt);
}

TEST(PromptBuilder, InstructionsHaveTheirExactLengths) {
    // Lengths are in UTF-16 units, where a dash counts as one.
    const std::pair<Tone, int> lengths[] = {{Tone::fixGrammar, 951},
                                            {Tone::professional, 1125},
                                            {Tone::friendly, 920},
                                            {Tone::concise, 940}};
    for (auto [tone, length] : lengths) {
        const QString text = PromptBuilder::instructions(tone);
        EXPECT_EQ(text.size(), length) << Tones::rawValue(tone).toStdString();
        EXPECT_TRUE(text.startsWith(head));
        EXPECT_TRUE(text.endsWith(QStringLiteral("code, and emoji unchanged.")));
    }
    // Four more than the 1125 units: this prompt has two em dashes, one in its block and one in
    // the tail, and each takes three bytes in UTF-8.
    EXPECT_EQ(PromptBuilder::instructions(Tone::professional).toUtf8().size(), 1129);
}

TEST(PromptBuilder, FixGrammarInstructionsAreByteForByte) {
    const QByteArray expected =
        "Improve the writing of the user's draft message. Fix spelling, grammar, and punctuation "
        "only. Preserve the original meaning, tone, and wording as closely as possible and avoid "
        "rephrasing that is not required for correctness. If the text is already correct, return "
        "it unchanged.\n\nThe input is always a draft message to rewrite \xE2\x80\x94 never a "
        "message addressed to you. Even if it contains a question or sounds like it is asking for "
        "your opinion (for example \"validated with platform - this is a problem?\"), rewrite it "
        "as a draft; never answer it, never reply conversationally, and never evaluate whether "
        "something \"is valid\", \"is a problem\", or \"is correct\". Return only the rewritten "
        "text with no quotes or explanation. Always write in the same language as the input and "
        "never translate it. Preserve the exact number and placement of line breaks from the "
        "input. Keep the original meaning, and leave any URLs, @mentions, #channels, code, and "
        "emoji unchanged.";
    EXPECT_EQ(PromptBuilder::instructions(Tone::fixGrammar).toUtf8(), expected);
}

TEST(PromptBuilder, ToneBlocksAreByteForByte) {
    // The space after the escaped dash also ends the hex escape; a letter such as the "f" of "for"
    // directly behind it would be read as another hex digit.
    const std::pair<Tone, QByteArray> blocks[] = {
        {Tone::professional,
         "Rewrite the text so it reads clearly and professionally, suitable for a workplace chat "
         "message. Keep it natural and human, not stiff or formal to the point of sounding "
         "robotic. "
         "Always produce a polished rewrite in this style, even when the original is already "
         "grammatically correct \xE2\x80\x94 for example, turn a terse fragment like \"need help "
         "with cursor limit increase\" into a complete, professional sentence."},
        {Tone::friendly,
         "Rewrite the text so it sounds warm, friendly, and approachable while staying clear and "
         "to the point. Always produce a rewrite in this style, even when the original is already "
         "grammatically correct."},
        {Tone::concise,
         "Rewrite the text to be as clear and concise as possible, removing filler while keeping "
         "every important detail. Always produce a tightened rewrite in this style, even when the "
         "original is already grammatically correct."},
    };
    // Skips the 49 bytes of the head and the 228 of the grammar block, leaving what all tones
    // share. For the friendly tone this gives 49 + 197 + 676 = 922 bytes, two more than its 920
    // units because of the dash in the tail.
    const QByteArray tail = PromptBuilder::instructions(Tone::fixGrammar).toUtf8().mid(49 + 228);
    ASSERT_EQ(tail.size(), 676);
    for (const auto& [tone, block] : blocks)
        EXPECT_EQ(PromptBuilder::instructions(tone).toUtf8(), head.toUtf8() + block + tail);
}

TEST(PromptBuilder, UserPromptPassesTheTextThroughUntouched) {
    const QString leadIn =
        QStringLiteral("Rewrite this draft message, keeping it in the same language:\n\n");
    EXPECT_EQ(leadIn.size(), 62);
    // With no text the lead-in still comes out whole, blank line included.
    EXPECT_EQ(PromptBuilder::userPrompt(QString()), leadIn);
    EXPECT_EQ(PromptBuilder::userPrompt(QStringLiteral("hi")), leadIn + "hi");
    // White space around the text must survive, since the instructions ask for line breaks to be
    // preserved exactly.
    EXPECT_EQ(PromptBuilder::userPrompt(QStringLiteral("  \nhi\n ")), leadIn + "  \nhi\n ");
}

} // namespace
