#include "Overlay/WordDiff.h"

#include "Core/Graphemes.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QStringList>

namespace {

// The rewrite with each hunk written as [-removed-]{+inserted+}, after checking that the hunks
// describe the two texts: in order, apart, never empty, cut between characters, and equal between
// them.
QString marked(const QString& original, const QString& rewrite, const WordDiff::Result& result) {
    QString out;
    qsizetype i = 0, j = 0;
    for (const WordDiff::Hunk& hunk : result.hunks) {
        EXPECT_TRUE(hunk.originalLength > 0 || hunk.rewriteLength > 0);
        EXPECT_EQ(hunk.originalStart - i, hunk.rewriteStart - j) << "texts between hunks differ";
        EXPECT_EQ(original.sliced(i, hunk.originalStart - i),
                  rewrite.sliced(j, hunk.rewriteStart - j));
        if (&hunk != &result.hunks.front()) {
            EXPECT_GT(hunk.rewriteStart - j + hunk.originalStart - i, 0) << "adjacent hunks";
        }
        for (qsizetype edge : {hunk.rewriteStart, hunk.rewriteStart + hunk.rewriteLength})
            EXPECT_TRUE(Graphemes::isBoundary(rewrite, edge)) << "cut inside a character";
        for (qsizetype edge : {hunk.originalStart, hunk.originalStart + hunk.originalLength})
            EXPECT_TRUE(Graphemes::isBoundary(original, edge)) << "cut inside a character";
        out += rewrite.sliced(j, hunk.rewriteStart - j);
        if (hunk.originalLength)
            out += "[-" + original.sliced(hunk.originalStart, hunk.originalLength) + "-]";
        if (hunk.rewriteLength)
            out += "{+" + rewrite.sliced(hunk.rewriteStart, hunk.rewriteLength) + "+}";
        i = hunk.originalStart + hunk.originalLength;
        j = hunk.rewriteStart + hunk.rewriteLength;
    }
    EXPECT_EQ(original.sliced(i), rewrite.sliced(j));
    return out + rewrite.sliced(j);
}

struct DiffCase {
    const char* name;
    QString original;
    QString rewrite;
    QString expected;
};

void PrintTo(const DiffCase& c, std::ostream* out) {
    *out << c.name;
}

class WordDiffCases : public testing::TestWithParam<DiffCase> {};

TEST_P(WordDiffCases, MarksWhatTheRewriteChanged) {
    const auto& [name, original, rewrite, expected] = GetParam();
    const WordDiff::Result result = WordDiff::compare(original, rewrite);
    EXPECT_TRUE(result.exact);
    EXPECT_EQ(marked(original, rewrite, result), expected);
}

const QString thumbsUp = QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD");
const QString family = QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D"
                                         "\xF0\x9F\x91\xA7");

INSTANTIATE_TEST_SUITE_P(
    Texts, WordDiffCases,
    testing::Values(
        DiffCase{"same", "all good here", "all good here", "all good here"},
        DiffCase{"bothEmpty", "", "", ""}, DiffCase{"fromEmpty", "", "new text", "{+new text+}"},
        DiffCase{"toEmpty", "old text", "", "[-old text-]"},
        DiffCase{"insertion", "send the report", "send me the report", "send {+me +}the report"},
        DiffCase{"deletion", "it is really very good", "it is very good",
                 "it is [-really -]very good"},
        DiffCase{"changedWord", "can u send it", "can you send it", "can [-u-]{+you+} send it"},
        // The spaces between two changed words do not split the change.
        DiffCase{"changedPhrase", "pls send asap", "please send it soon",
                 "[-pls-]{+please+} send [-asap-]{+it soon+}"},
        DiffCase{"neighbouringWords", "i has went home", "I have gone home",
                 "[-i has went-]{+I have gone+} home"},
        DiffCase{"move", "tomorrow we ship it", "we ship it tomorrow",
                 "[-tomorrow -]we ship it{+ tomorrow+}"},
        DiffCase{"punctuation", "hello world its me", "Hello, world! It's me.",
                 "[-hello-]{+Hello,+} world[- its-]{+! It's+} me{+.+}"},
        DiffCase{"lineBreaks", "one\ntwo", "one\n\ntwo", "one\n{+\n+}two"},
        // Chinese and Japanese are cut into words by ICU's dictionaries, not into single
        // characters nor one run without spaces.
        DiffCase{"chinese", QStringLiteral(u"我今天去学校"), QStringLiteral(u"我明天去学校"),
                 QStringLiteral(u"我[-今天-]{+明天+}去学校")},
        DiffCase{"thai", QStringLiteral(u"ฉันไปโรงเรียนทุกวัน"), QStringLiteral(u"ฉันไปตลาดทุกวัน"),
                 QStringLiteral(u"ฉันไป[-โรงเรียน-]{+ตลาด+}ทุกวัน")},
        DiffCase{"emoji", "great " + thumbsUp + " work", "great " + family + " work",
                 "great [-" + thumbsUp + "-]{+" + family + "+} work"},
        DiffCase{"emojiKept", "ok " + family + " see you", "OK " + family + " see you",
                 "[-ok-]{+OK+} " + family + " see you"}));

QString words(qsizetype count, quint32 seed) {
    static const QStringList vocabulary = {"the",     "report", "is",     "ready",
                                           "for",     "review", "please", "check",
                                           "numbers", "before", "meeting"};
    QRandomGenerator random(seed);
    QStringList out;
    for (qsizetype i = 0; i < count; ++i)
        out << vocabulary[random.bounded(vocabulary.size())];
    return out.join(' ');
}

// Fifty thousand words with a few changes spread through them: found exactly.
TEST(WordDiff, FindsAFewChangesInFiftyThousandWords) {
    const QString original = words(50000, 1);
    QString rewrite = original;
    // From the end, so that each place is still where it was in the original.
    for (qsizetype at : {original.size() - 50, original.size() / 2, qsizetype(1000)})
        rewrite.insert(original.indexOf(' ', at), QStringLiteral(" inserted"));
    const WordDiff::Result result = WordDiff::compare(original, rewrite);
    EXPECT_TRUE(result.exact);
    EXPECT_LE(result.hunks.size(), 6u);
    marked(original, rewrite, result);
}

// Two unrelated texts of fifty thousand words reach the bound: the search stops there and what is
// left is one change, still a true account of the two texts.
TEST(WordDiff, StopsAtItsBoundOnTwoUnrelatedLongTexts) {
    const QString original = words(50000, 2);
    const QString rewrite = words(50000, 3);
    const WordDiff::Result result = WordDiff::compare(original, rewrite);
    EXPECT_FALSE(result.exact);
    ASSERT_FALSE(result.hunks.empty());
    const WordDiff::Hunk& last = result.hunks.back();
    EXPECT_EQ(last.originalStart + last.originalLength, original.size());
    EXPECT_EQ(last.rewriteStart + last.rewriteLength, rewrite.size());
    marked(original, rewrite, result);
}

} // namespace
