// The clipboard through the compositor's data control protocol, against the private compositor of
// the test (sway or KWin): every format comes back byte for byte both ways, the change count
// follows other clients' changes once each and our own once, a loan is marked and its reading
// noted, and an owner that does not answer reads as nothing that could be saved.

#include "Platform/Wayland/DataControlPasteboard.h"

#include "Platform/Platform.h"
#include "wayland/OtherClipboardClient.h"

#include <gtest/gtest.h>

#include <QTest>

#include <algorithm>

namespace {

constexpr int patienceMilliseconds = 20000;

// What a user might have copied: text, HTML, an application's own bytes and a format served as no
// bytes at all.
const PasteboardItem usersClipboard{{
    {QStringLiteral("text/plain;charset=utf-8"), QByteArray("the user's own words")},
    {QStringLiteral("text/html"), QByteArray("<p>the user's <b>own</b> words</p>")},
    {QStringLiteral("application/x-quillet-test"), QByteArray("\x00\x01\xfe\xff raw", 8)},
    {QStringLiteral("application/x-empty"), QByteArray()},
}};

class DataControlPasteboardTest : public testing::Test {
protected:
    Platform::Scope desktop{mainQueueOnly()};
    void SetUp() override {
        ASSERT_NE(pasteboard, nullptr) << "the compositor offers no data control";
    }

    // The one item held, or an empty one.
    PasteboardItem held() {
        const auto contents = pasteboard->contents();
        return contents && contents->size() == 1 ? contents->front() : PasteboardItem{};
    }

    std::unique_ptr<DataControlPasteboard> pasteboard = DataControlPasteboard::connect();
};

TEST_F(DataControlPasteboardTest, AnotherClientsFormatsReadBackByteForByteAndCountAsOneChange) {
    const qint64 before = pasteboard->changeCount();
    const OtherClipboardClient other(usersClipboard);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return pasteboard->changeCount() != before; }, patienceMilliseconds));
    EXPECT_EQ(held(), usersClipboard);
    EXPECT_EQ(pasteboard->string(), "the user's own words");
    EXPECT_EQ(pasteboard->changeCount(), before + 1);
}

TEST_F(DataControlPasteboardTest, WhatItWritesIsServedToOtherClientsByteForByte) {
    const qint64 before = pasteboard->changeCount();
    pasteboard->writeItems({usersClipboard});
    for (const PasteboardRepresentation& representation : usersClipboard.representations)
        EXPECT_EQ(pastedElsewhere(representation.type), representation.data)
            << qPrintable(representation.type);
    // Its own change counts once, although the compositor tells of it too.
    QTest::qWait(100);
    EXPECT_EQ(pasteboard->changeCount(), before + 1);
    EXPECT_EQ(held(), usersClipboard);
}

TEST_F(DataControlPasteboardTest, TextItSetsIsPlainTextToEveryToolkitAndAddsToWhatItHolds) {
    pasteboard->writeItems({{{{QStringLiteral("text/html"), QByteArray("<b>kept</b>")}}}});
    pasteboard->setString(QStringLiteral("Grüße 😀"));
    for (const char* format : {"text/plain;charset=utf-8", "text/plain", "UTF8_STRING"})
        EXPECT_EQ(pastedElsewhere(QString::fromLatin1(format)), QString("Grüße 😀").toUtf8())
            << format;
    EXPECT_EQ(pastedElsewhere(QStringLiteral("text/html")), "<b>kept</b>");
    const PasteboardItem item = held();
    ASSERT_FALSE(item.representations.empty());
    EXPECT_EQ(item.representations.front().type, "text/html");
    EXPECT_TRUE(std::any_of(item.representations.begin(), item.representations.end(),
                            [](const auto& r) { return r.type == Pasteboard::plainTextType; }));
}

TEST_F(DataControlPasteboardTest, ALoanIsMarkedForManagersAndStandsInForWhatItOwes) {
    pasteboard->lend(QStringLiteral("lent"), {usersClipboard});
    EXPECT_EQ(pasteboard->lastLoanRead(), std::nullopt);
    EXPECT_EQ(pastedElsewhere(QStringLiteral("x-kde-passwordManagerHint")), "secret");
    EXPECT_EQ(pasteboard->lastLoanRead(), std::nullopt) << "the hint is no reading of the loan";
    EXPECT_EQ(pastedElsewhere(QStringLiteral("text/plain")), "lent");
    EXPECT_NE(pasteboard->lastLoanRead(), std::nullopt);
    EXPECT_EQ(held(), usersClipboard);

    pasteboard->writeItems({usersClipboard});
    EXPECT_EQ(pasteboard->lastLoanRead(), std::nullopt) << "writing ends the loan";
}

TEST_F(DataControlPasteboardTest, ClearingLeavesNothingForAnyone) {
    pasteboard->setString(QStringLiteral("gone soon"));
    pasteboard->clearContents();
    EXPECT_EQ(pasteboard->contents(), std::vector<PasteboardItem>{});
    EXPECT_EQ(pasteboard->string(), std::nullopt);
    // Another client, connecting afresh (KWin tells a new client of no empty clipboard at all, so
    // wl-paste would wait for ever).
    const std::unique_ptr<DataControlPasteboard> other = DataControlPasteboard::connect();
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->contents(), std::vector<PasteboardItem>{});
    EXPECT_EQ(other->string(), std::nullopt);
}

TEST_F(DataControlPasteboardTest, TheFirstOwnerAfterAnEmptyClipboardIsClearedCountsAsAChange) {
    pasteboard->clearContents();
    pasteboard->clearContents();
    const qint64 before = pasteboard->changeCount();
    const OtherClipboardClient other(usersClipboard);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return pasteboard->changeCount() != before; }, patienceMilliseconds));
    EXPECT_EQ(held(), usersClipboard);
}

TEST_F(DataControlPasteboardTest, AnOwnerThatDoesNotAnswerReadsAsHoldingNothing) {
    // Served from this thread, which is busy reading while the owner would have to answer.
    const std::unique_ptr<DataControlPasteboard> stuck = DataControlPasteboard::connect();
    ASSERT_NE(stuck, nullptr);
    stuck->writeItems({usersClipboard});
    EXPECT_EQ(pasteboard->contents(), std::nullopt);
}

} // namespace
