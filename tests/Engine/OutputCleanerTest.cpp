/*
 * Pins down what is stripped from a reply so that only the rewritten message is left: preambles,
 * draft tags, a pair of wrapping quotes and surrounding white space. A table of replies and
 * expected results drives two parameterized tests, one calling OutputCleaner::clean on the whole
 * reply and one feeding SnapshotCleaner its growing prefixes. The plain function is the reference
 * for SnapshotCleaner, which is called repeatedly on one object per reply. Further tests cover
 * very long replies, random streams that also shrink, and calls from several threads.
 */
#include "Engine/OutputCleaner.h"
#include "Engine/SnapshotCleaner.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <random>
#include <thread>
#include <vector>

namespace {

// The name becomes part of the GoogleTest test name, so it must be unique in the table and hold
// only letters, digits and underscores.
struct CleanCase {
    const char* name;
    QString reply;
    QString cleaned;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CleanCase. Without it a failure would dump the raw bytes of the struct.
void PrintTo(const CleanCase& c, std::ostream* out) {
    *out << c.name;
}

// Holds a line feed and a colon in its second line on purpose: a preamble rule that reached too
// far would cut it at "3:", and the comparison would fail.
const QString rewrite = QStringLiteral("Thanks for the update.\nSee you at 3: usual place.");
// Two code points, an emoji and its skin tone, that take four UTF-16 units. Streaming unit by unit
// therefore also yields snapshots that end inside a surrogate pair.
const QString thumbsUpDark = QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD");

class OutputCleanerClean : public testing::TestWithParam<CleanCase> {};

TEST_P(OutputCleanerClean, YieldsTheRewriteAlone) {
    const auto& [name, reply, cleaned] = GetParam();
    // Compared as UTF-8 so that a failure shows readable text.
    EXPECT_EQ(OutputCleaner::clean(reply).toStdString(), cleaned.toStdString());
}

// The reply streamed in one UTF-16 unit at a time: every snapshot cleans as the plain function
// cleans it, whatever the fast path kept from the snapshot before.
TEST_P(OutputCleanerClean, EverySnapshotOfTheReplyCleansAsThePlainFunction) {
    const QString& reply = GetParam().reply;
    // One cleaner sees all the snapshots of the reply, because what it keeps between calls is
    // under test; a new one per snapshot would never exercise that.
    SnapshotCleaner cleaner;
    // The bound is inclusive, so a reply of 3 units gives snapshots of 0, 1, 2 and 3 units, from
    // the empty text to the whole reply.
    for (qsizetype length = 0; length <= reply.size(); ++length) {
        const QString snapshot = reply.first(length);
        // Stops at the first mismatch, which names the shortest prefix that goes wrong.
        ASSERT_EQ(cleaner.clean(snapshot).toStdString(),
                  OutputCleaner::clean(snapshot).toStdString())
            << "snapshot of " << length << " units";
    }
}

INSTANTIATE_TEST_SUITE_P(
    , OutputCleanerClean,
    testing::Values(
        CleanCase{"empty", "", ""}, CleanCase{"whitespaceOnly", " \n\t \n ", ""},
        CleanCase{"plainReplyOnlyTrimmed", "\n  " + rewrite + "\n\n", rewrite},

        // Acknowledgements and lead-ins.
        CleanCase{"acknowledgementThenLeadIn", "Sure! Here's the polished version:\n\n" + rewrite,
                  rewrite},
        CleanCase{"acknowledgementLine", "Sure!\n\n" + rewrite, rewrite},
        CleanCase{"acknowledgementLineOtherInterjections", "No problem.\nGot it!\n\n" + rewrite,
                  rewrite},
        CleanCase{"stackedPreamblesNeedTwoPasses",
                  "Of course.\n\nThe rewritten message:\n\n" + rewrite, rewrite},
        CleanCase{"punctuationRunCrossesLineFeed", "Sure!\nHere's the polished version: " + rewrite,
                  rewrite},
        CleanCase{"okLineIsNotAnAcknowledgement", "Ok\n" + rewrite, "Ok\n" + rewrite},
        CleanCase{"iHaveRewritten", "I have rewritten your message: " + rewrite, rewrite},
        CleanCase{"interjectionThenIve", "Okay, I've polished your text:\n" + rewrite, rewrite},
        CleanCase{"verbAndNoun", "Rewritten text: " + rewrite, rewrite},
        CleanCase{"anyLetterCase", "SURE, HERE IS THE TEXT:\n" + rewrite, rewrite},
        CleanCase{"draftStartingWithHereLosesItsFirstLineThroughTheColon",
                  "Here we go again: the train is late.\nNext stop: home",
                  "the train is late.\nNext stop: home"},
        CleanCase{"colonOnALaterLineDoesNotCount", "Here is the plan\nStep one: pack",
                  "Here is the plan\nStep one: pack"},

        // Draft tags.
        CleanCase{"draftTagsAnywhereInAnyCase", "<draft> Hello</DRAFT> there <Draft>friend</draft>",
                  "Hello there friend"},
        CleanCase{"otherTagsKept", "<b>Hi</b> <drafts>x</drafts> <draft >y",
                  "<b>Hi</b> <drafts>x</drafts> <draft >y"},
        CleanCase{"tagsGoBeforePreambles", "<draft>Sure! Here's the text: " + rewrite + "</draft>",
                  rewrite},

        // Wrapping quotes.
        CleanCase{"outerPairOnly", "\"She said \"hi\" to me.\"", "She said \"hi\" to me."},
        CleanCase{"twoQuotationsLoseFirstAndLastMark", "\"Yes,\" he said, \"now.\"",
                  "Yes,\" he said, \"now."},
        CleanCase{"singleMarkKept", "\"", "\""}, CleanCase{"emptyQuotes", "\"\"", ""},
        CleanCase{"twoLayersKeepTheInner", QStringLiteral(u"\u201C 'Hello there' \u201D"),
                  "'Hello there'"},
        CleanCase{"firstMatchingPairOnly", QStringLiteral(u"\"\u201CHi\u201D\""),
                  QStringLiteral(u"\u201CHi\u201D")},
        CleanCase{"apostrophes", "'Hello'", "Hello"},
        CleanCase{"curlyDouble", QStringLiteral(u"\u201CHello\u201D"), "Hello"},
        CleanCase{"curlySingle", QStringLiteral(u"\u2018Hello\u2019"), "Hello"},
        CleanCase{"backticks", "`Hello`", "Hello"},
        CleanCase{"reversedCurlyKept", QStringLiteral(u"\u201DHello\u201C"),
                  QStringLiteral(u"\u201DHello\u201C")},
        CleanCase{"mixedMarksKept", QStringLiteral(u"\u201CHello\""),
                  QStringLiteral(u"\u201CHello\"")},
        CleanCase{"openingWithoutClosingKept", "\"Hello", "\"Hello"},
        CleanCase{"quotesInsideTrimmed", "\"  Hello \"", "Hello"},
        CleanCase{"preambleThenQuotedRewrite", "Here's the rewrite:\n\"" + rewrite + "\"", rewrite},
        CleanCase{"emojiOnlyBetweenQuotes", "\"" + thumbsUpDark + "\"", thumbsUpDark},
        CleanCase{"quoteCarryingACombiningMarkIsNotAQuote", QStringLiteral(u"\"\u0301Hello\""),
                  QStringLiteral(u"\"\u0301Hello\"")},

        // ICU's \s is all Unicode white space and its \b knows non-ASCII letters; a PCRE-style
        // ASCII reading of the patterns gives other results here.
        CleanCase{"noBreakSpaceBetweenVerbAndNoun",
                  QStringLiteral(u"Rewritten\u00A0text: ") + rewrite, rewrite},
        CleanCase{"noBreakSpaceBeforeTheLineFeed", QStringLiteral(u"Sure!\u00A0\n") + rewrite,
                  rewrite},
        CleanCase{"lineSeparatorInPunctuationRun",
                  QStringLiteral(u"Sure!\u2028Here's the text: ") + rewrite, rewrite},
        CleanCase{"lineSeparatorIsNotALineFeed", QStringLiteral(u"Sure!\u2028") + rewrite,
                  QStringLiteral(u"Sure!\u2028") + rewrite},
        CleanCase{"hereGluedToANonAsciiLetterIsNoLeadIn",
                  QStringLiteral(u"Here\u00E9s: ") + rewrite,
                  QStringLiteral(u"Here\u00E9s: ") + rewrite}),
    [](const auto& info) { return std::string(info.param.name); });

// Guards against a matcher that gives up on long input and returns the reply uncleaned, or with
// just a part removed.
TEST(OutputCleaner, LongRepliesAreCleanedWhole) {
    const QString longLine = QString(1'000'000, u'a');
    EXPECT_EQ(OutputCleaner::clean("Here " + longLine + ": " + rewrite), rewrite);
    // No colon follows, so the search for the end of the lead-in crosses a million letters, finds
    // nothing and must leave the text as it was.
    EXPECT_EQ(OutputCleaner::clean("Here " + longLine), "Here " + longLine);
    // Two units repeated 500,000 times put a million units of punctuation and line feeds between
    // the acknowledgement and the lead-in; all of it has to go with them.
    const QString longRun = QStringLiteral(",\n").repeated(500'000);
    EXPECT_EQ(OutputCleaner::clean("Sure" + longRun + "Here's it: " + rewrite), rewrite);
}

// Replies built from the pieces the rules react to, streamed in pieces of random size, with now
// and then a snapshot that takes back some of its end (as trimming or a new tag does), compared
// snapshot by snapshot with the plain function.
TEST(SnapshotCleaner, RandomStreamsCleanAsThePlainFunction) {
    // Some tokens are fragments, so that constructs also arise across token borders: "<dr"
    // followed by "aft>" forms a draft tag. The combining accent attaches to whatever comes before
    // it, which may be a quote.
    const QStringList tokens{"Sure",
                             "sure",
                             "Of course",
                             "okay",
                             "Ok",
                             "here",
                             "Here's",
                             " is",
                             "the",
                             "polished",
                             "I have",
                             "I've",
                             "rewritten",
                             "Rewritten",
                             "text",
                             "message",
                             "version",
                             ":",
                             "!",
                             ".",
                             ",",
                             "-",
                             " ",
                             "  ",
                             "\n",
                             "\n\n",
                             "\t",
                             "<draft>",
                             "</draft>",
                             "<DRAFT>",
                             "</Draft>",
                             "<dr",
                             "aft>",
                             "</",
                             "<",
                             ">",
                             "\"",
                             "'",
                             "`",
                             QStringLiteral(u"\u201C"),
                             QStringLiteral(u"\u201D"),
                             QStringLiteral(u"\u2018"),
                             QStringLiteral(u"\u2019"),
                             QStringLiteral(u"\u0301"),
                             QStringLiteral(u"\u00A0"),
                             QStringLiteral(u"\u2028"),
                             thumbsUpDark,
                             "word",
                             "x"};
    // Sized so that the sanitized build on a loaded two-core machine still runs it in seconds.
    constexpr int streamCount = 100;
    // The fixed seed makes a failing stream come back on the next run. The distributions may draw
    // differently with another standard library, so the streams are repeatable only within one.
    std::mt19937 random(20251218);
    for (int stream = 0; stream < streamCount; ++stream) {
        QString reply;
        const int tokenCount = std::uniform_int_distribution(1, 60)(random);
        for (int i = 0; i < tokenCount; ++i)
            reply += tokens[std::uniform_int_distribution<qsizetype>(0, tokens.size() - 1)(random)];

        // A new cleaner for each stream, as its snapshots belong to a single reply.
        SnapshotCleaner cleaner;
        // The loop ends only once length has reached the size of the reply, so the last snapshot
        // compared is the whole reply.
        for (qsizetype length = 0; length < reply.size();) {
            length += std::uniform_int_distribution<qsizetype>(1, 6)(random);
            // About one step in ten goes back by anything from nothing to the full length, so a
            // snapshot can repeat, shrink or become empty.
            if (std::uniform_int_distribution(0, 9)(random) == 0)
                length -= std::uniform_int_distribution<qsizetype>(0, length)(random);
            // The length can pass the end: at 8 of 10 units, a step of 5 gives 13, which is cut to
            // 10 here.
            const QString snapshot = reply.first(std::min(length, reply.size()));
            ASSERT_EQ(cleaner.clean(snapshot).toStdString(),
                      OutputCleaner::clean(snapshot).toStdString())
                << "stream " << stream << ": " << snapshot.toStdString();
        }
    }
}

// Each thread cleans its own replies while the others run; every result must match a lone run.
TEST(OutputCleaner, ConcurrentCallsDoNotInterfere) {
    const std::vector<QString> replies{"Sure!\n\n\"" + rewrite + "\"",
                                       "<draft>I have revised it: " + thumbsUpDark + "</draft>",
                                       QStringLiteral(u"\u201C'nested'\u201D"), "Ok\n" + rewrite};
    // Filled before any thread starts, and only read afterwards, so the threads can share it
    // without a lock.
    std::vector<QString> expected;
    for (const QString& reply : replies)
        expected.push_back(OutputCleaner::clean(reply));

    // One counter per thread, allocated up front: each thread writes its own element alone and the
    // vector never reallocates under them. A vector of bool would not do, since its elements share
    // bytes.
    std::vector<int> mismatches(replies.size(), 0);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < replies.size(); ++i) {
        // The index is captured by value because the loop goes on changing it. The rest is
        // captured by reference and outlives the threads, which are joined below.
        threads.emplace_back([&, i] {
            for (int round = 0; round < 2000; ++round)
                mismatches[i] += OutputCleaner::clean(replies[i]) != expected[i];
        });
    }
    // Joining makes the counts visible to this thread before they are read, and destroying a
    // thread that is still joinable would end the program.
    for (auto& thread : threads)
        thread.join();
    for (std::size_t i = 0; i < replies.size(); ++i)
        EXPECT_EQ(mismatches[i], 0) << replies[i].toStdString();
}

} // namespace
