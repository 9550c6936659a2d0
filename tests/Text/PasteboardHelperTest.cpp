/*
 * Checks that PasteboardHelper can save the clipboard and put it back, and that it gives up on an
 * owner too slow to answer. Both functions are static and act on the simulated desktop a test has
 * created. A snapshot is either complete or nullopt, and restore() replaces whatever the clipboard
 * holds by then.
 */
#include "Text/PasteboardHelper.h"
#include "Platform/Simulated/SimulatedDesktop.h"
#include "Platform/Simulated/SimulatedMainQueue.h"
#include "Platform/Simulated/SimulatedPasteboard.h"
#include "support/RichClipboard.h"

#include <gtest/gtest.h>

TEST(PasteboardHelper, RestoresEveryReadableRepresentationInOrderOverWhatCameSince) {
    SimulatedDesktop desktop;
    RichClipboard::put(desktop.pasteboard());
    const auto snapshot = PasteboardHelper::snapshot();
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(*snapshot, RichClipboard::readable());

    // Overwrites the clipboard first, so that a restore() which did nothing would fail.
    desktop.pasteboard().setItems({{{{QStringLiteral("public.utf8-plain-text"), "borrowed"}}}});
    PasteboardHelper::restore(*snapshot);
    EXPECT_EQ(desktop.pasteboard().items(), RichClipboard::readable());
}

TEST(PasteboardHelper, KeepsAnItemNoneOfWhoseTypesCanBeRead) {
    SimulatedDesktop desktop;
    const QString type = QStringLiteral("com.example.lazy");
    desktop.pasteboard().setItems({{{{type, "a"}}}, {{{type, "b"}}}});
    desktop.pasteboard().markUnreadable(0, type);

    PasteboardHelper::restore(PasteboardHelper::snapshot().value());
    // The unreadable first item stays as an empty one, which keeps "b" in second place.
    EXPECT_EQ(desktop.pasteboard().items(),
              (std::vector<PasteboardItem>{{}, {{{type, QByteArrayLiteral("b")}}}}));
}

TEST(PasteboardHelper, AnEmptyClipboardComesBackEmpty) {
    SimulatedDesktop desktop;
    const auto snapshot = PasteboardHelper::snapshot();
    // An empty clipboard is a successful read of no items, not the nullopt of a failed one.
    ASSERT_TRUE(snapshot);
    EXPECT_TRUE(snapshot->empty());

    desktop.pasteboard().setString(QStringLiteral("borrowed"));
    PasteboardHelper::restore(*snapshot);
    EXPECT_TRUE(desktop.pasteboard().items().empty());
}

// An owner slow to serve: read whole within the bound, or not at all, with the main loop served
// meanwhile.
struct SlowOwner {
    const char* name;
    double answersAfter;
    bool read;
    // Virtual time at which snapshot() returned: 0.7 for an answer at 0.7, but 1.0, the bound, for
    // one due at 2.0.
    double gaveUpOrReadAt;
};

class PasteboardHelperSlowOwner : public testing::TestWithParam<SlowOwner> {};

TEST_P(PasteboardHelperSlowOwner, ReadsAllOrNothingWithinTheBound) {
    SimulatedDesktop desktop;
    RichClipboard::put(desktop.pasteboard());
    desktop.pasteboard().answersAfter(GetParam().answersAfter);
    bool served = false;
    // Falls due before any of the owners answers, so it runs only if snapshot() serves the queue
    // while it waits.
    desktop.mainQueue().postAfter(0.05, [&served] { served = true; });

    const auto snapshot = PasteboardHelper::snapshot();

    EXPECT_TRUE(served);
    EXPECT_DOUBLE_EQ(desktop.mainQueue().now(), GetParam().gaveUpOrReadAt);
    EXPECT_EQ(snapshot, GetParam().read ? std::optional(RichClipboard::readable()) : std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(, PasteboardHelperSlowOwner,
                         testing::Values(SlowOwner{"AnswersAfter700ms", 0.7, true, 0.7},
                                         SlowOwner{"AnswersAfter2s", 2.0, false, 1.0},
                                         SlowOwner{"Hung", 1e9, false, 1.0}),
                         [](const auto& info) { return std::string(info.param.name); });
