#include "Engine/PromptBuilder.h"
#include "Engine/Tone.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

const QString head = QStringLiteral("Improve the writing of the user's draft message. ");

TEST(Tone, RawValuesParseExactlyAndInOrder) {
    const QStringList expected{"fixGrammar", "professional", "friendly", "concise"};
    ASSERT_EQ(Tones::all.size(), 4u);
    for (std::size_t i = 0; i < Tones::all.size(); ++i) {
        EXPECT_EQ(Tones::rawValue(Tones::all[i]), expected[int(i)]);
        EXPECT_EQ(Tones::fromRawValue(expected[int(i)]), Tones::all[i]);
    }
    for (const char* near : {"FixGrammar", "fixgrammar", " concise", "concise ", "", "Concise"})
        EXPECT_EQ(Tones::fromRawValue(QString::fromUtf8(near)), std::nullopt) << near;
}

TEST(PromptBuilder, InstructionsHaveTheirExactLengths) {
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
    const QByteArray tail = PromptBuilder::instructions(Tone::fixGrammar).toUtf8().mid(49 + 228);
    ASSERT_EQ(tail.size(), 676);
    for (const auto& [tone, block] : blocks)
        EXPECT_EQ(PromptBuilder::instructions(tone).toUtf8(), head.toUtf8() + block + tail);
}

TEST(PromptBuilder, UserPromptPassesTheTextThroughUntouched) {
    const QString leadIn =
        QStringLiteral("Rewrite this draft message, keeping it in the same language:\n\n");
    EXPECT_EQ(leadIn.size(), 62);
    EXPECT_EQ(PromptBuilder::userPrompt(QString()), leadIn);
    EXPECT_EQ(PromptBuilder::userPrompt(QStringLiteral("hi")), leadIn + "hi");
    EXPECT_EQ(PromptBuilder::userPrompt(QStringLiteral("  \nhi\n ")), leadIn + "  \nhi\n ");
}

} // namespace
