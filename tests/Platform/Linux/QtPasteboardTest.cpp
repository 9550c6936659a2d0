/*
 * Checks the pasteboard of the real Linux desktop services against clients in other processes.
 * Each test installs the services with RealDesktop before it asks for the pasteboard, then lets a
 * ClipboardPeer own the clipboard or read from it, so that the bytes compared have crossed between
 * processes. Changes made elsewhere arrive through the main loop, which is why the tests wait for
 * a condition before they check it. The later tests look at the password manager hint that goes
 * out beside text placed for a paste.
 */
#include "RealDesktop.h"

#include "Platform/MainQueue.h"
#include "Platform/Pasteboard.h"
#include "Text/PasteboardHelper.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

namespace {

using Formats = ClipboardFormats;

// Encodes a real image of 3 by 2 half-transparent pixels, so the clipboard carries binary data
// that a byte comparison can follow.
QByteArray png() {
    QImage image(3, 2, QImage::Format_ARGB32);
    image.fill(QColor(10, 200, 30, 128));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    image.save(&buffer, "PNG");
    return bytes;
}

// Being a map sorted by format name, it compares equal to what a peer reads back whatever order
// the formats came in.
const Formats richClipboard = {
    {QStringLiteral("text/plain"), QByteArrayLiteral("caf\xc3\xa9 \xf0\x9f\x98\x80")},
    {QStringLiteral("text/html"), QByteArrayLiteral("<b>caf\xc3\xa9</b>")},
    {QStringLiteral("image/png"), png()},
    {QStringLiteral("application/x-quillet-test"), QByteArray("\x00\x01\xff\x00binary", 10)},
};

TEST(QtPasteboard, RestoresAnotherApplicationsClipboardByteForByte) {
    RealDesktop desktop;
    Pasteboard& pasteboard = Platform::pasteboard();
    // Declared outside the block below because it must outlive the owner it is taken from.
    PasteboardHelper::Snapshot snapshot;
    {
        // The owner lives until the end of this block. Its destructor waits for the process to
        // end, so later reads cannot be answered by it.
        ClipboardPeer owner(richClipboard);
        ASSERT_TRUE(owner.waitUntilOwning());
        // The peer's word that it owns the clipboard can come before this process has heard of the
        // change, so the pasteboard's own view is waited for too.
        ASSERT_TRUE(RealDesktop::waitFor([&] { return pasteboard.itemCount() == 1; }));
        snapshot = PasteboardHelper::snapshot();
    }
    // An assertion that stops the test, since front() on an empty snapshot would be undefined.
    ASSERT_EQ(snapshot.size(), 1u);
    for (const auto& representation : snapshot.front().representations)
        EXPECT_FALSE(representation.type == QLatin1String("TARGETS") ||
                     representation.type == QLatin1String("TIMESTAMP"))
            << "protocol target " << representation.type.toStdString();
    EXPECT_EQ(pasteboard.string(), std::nullopt) << "its owner has quit";

    PasteboardHelper::restore(snapshot);

    // Read by a separate process, so this checks what is served to others; the next line checks
    // what this process itself sees.
    EXPECT_EQ(ClipboardPeer::read(formatsOf(richClipboard)), richClipboard);
    EXPECT_EQ(pasteboard.string(), QStringLiteral("café 😀"));
}

TEST(QtPasteboard, MergesSeveralItemsIntoOneAndCountsEveryChange) {
    RealDesktop desktop;
    Pasteboard& pasteboard = Platform::pasteboard();
    // The starting count is not fixed, so the checks below are made relative to it.
    const qint64 before = pasteboard.changeCount();
    // Both items offer plain text but only the second offers HTML. After the merge the first
    // item's text wins, and the HTML is still there from the second.
    pasteboard.writeItems({
        {{{QString::fromLatin1(Pasteboard::plainTextType), "first"}}},
        {{{QString::fromLatin1(Pasteboard::plainTextType), "second"},
          {QStringLiteral("text/html"), "<i>second</i>"}}},
    });
    EXPECT_EQ(pasteboard.itemCount(), 1);
    EXPECT_EQ(pasteboard.string(), QStringLiteral("first"));
    EXPECT_EQ(pasteboard.data(0, QStringLiteral("text/html")), QByteArray("<i>second</i>"));
    // Two items written in one call count as one change.
    EXPECT_EQ(pasteboard.changeCount(), before + 1);

    pasteboard.clearContents();
    const qint64 afterClear = pasteboard.changeCount();
    EXPECT_EQ(afterClear, before + 2);
    // Served meanwhile: the server's late word of the clearing, which is no one else's copy.
    ClipboardPeer::read({QStringLiteral("text/plain")});
    EXPECT_EQ(pasteboard.changeCount(), afterClear);

    // A real change by another client must add exactly one, which shows that ignoring the late
    // notice above did not also hide this.
    ClipboardPeer owner({{QStringLiteral("text/plain"), "theirs"}});
    ASSERT_TRUE(owner.waitUntilOwning());
    EXPECT_TRUE(RealDesktop::waitFor([&] { return pasteboard.changeCount() == afterClear + 1; }))
        << "another application took the clipboard";
    EXPECT_EQ(pasteboard.string(), QStringLiteral("theirs"));
}

TEST(QtPasteboard, GivesNothingForAnOwnerThatDoesNotAnswer) {
    RealDesktop desktop;
    Pasteboard& pasteboard = Platform::pasteboard();
    ClipboardPeer owner(richClipboard);
    ASSERT_TRUE(owner.waitUntilOwning());
    // Shows that the owner can be read before it is stopped, so the empty results below come from
    // the freeze.
    ASSERT_TRUE(RealDesktop::waitFor([&] { return pasteboard.string().has_value(); }));

    owner.freeze();
    // Nothing between posting this and checking it runs the main loop except the snapshot, so the
    // flag is set only if the snapshot serves the loop while it waits.
    bool served = false;
    Platform::mainQueue().postAfter(0.05, [&served] { served = true; });
    const PasteboardHelper::Snapshot snapshot = PasteboardHelper::snapshot();
    EXPECT_TRUE(served) << "the main loop kept running while the owner was waited for";
    EXPECT_EQ(pasteboard.string(), std::nullopt);
    // The owner's destructor closes its input and waits for it to end, which a stopped process
    // cannot do.
    owner.thaw();

    ASSERT_EQ(snapshot.size(), 1u);
    EXPECT_TRUE(snapshot.front().representations.empty());
}

// How the text machinery leaves text on the clipboard, and whether clipboard managers are told to
// keep it out of their history.
struct TextPlacement {
    const char* name;
    // Whether a snapshot is taken before the text is placed, as for a paste that will give the
    // clipboard back.
    bool snapshotFirst;
    bool keyboardGrabbed;
    // Whether the hint is expected beside the text.
    bool secret;
};

class PlacedText : public testing::TestWithParam<TextPlacement> {};

TEST_P(PlacedText, IsMarkedSecretOnlyWhenPastedAndTakenBack) {
    RealDesktop desktop;
    Pasteboard& pasteboard = Platform::pasteboard();
    // Opens its own connection in each case, but grabs the keyboard only where the case asks for
    // it.
    OtherClient passwordPrompt;
    if (GetParam().keyboardGrabbed) {
        ASSERT_TRUE(passwordPrompt.grabKeyboard());
    }
    pasteboard.setString(QStringLiteral("the user's"));
    RealDesktop::waitFor([] { return true; }); // a turn of the main loop, as between two triggers

    // The result is dropped: that a snapshot was taken is what matters here.
    if (GetParam().snapshotFirst)
        PasteboardHelper::snapshot();
    pasteboard.clearContents();
    pasteboard.setString(QStringLiteral("polished"));

    const QString hint = QStringLiteral("x-kde-passwordManagerHint");
    // The text is asked for together with the hint, so a missing hint cannot be mistaken for a
    // clipboard that served nothing.
    const Formats served = ClipboardPeer::read({QStringLiteral("text/plain"), hint});
    EXPECT_EQ(served.at(QStringLiteral("text/plain")), QByteArray("polished"));
    EXPECT_EQ(served.count(hint) ? served.at(hint) : QByteArray(),
              GetParam().secret ? QByteArray("secret") : QByteArray());
}

// The first case is the one marked secret. Each of the others changes one input of it, leaving out
// the snapshot or adding the grab, and loses the hint.
INSTANTIATE_TEST_SUITE_P(, PlacedText,
                         testing::Values(TextPlacement{"ForAPaste", true, false, true},
                                         TextPlacement{"ForTheUserToPaste", false, false, false},
                                         TextPlacement{"WhileTheKeyboardIsGrabbed", true, true,
                                                       false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(QtPasteboard, MarksAPasteThatTakesOverTheRestoreOfTheOneBefore) {
    RealDesktop desktop;
    Pasteboard& pasteboard = Platform::pasteboard();
    PasteboardHelper::snapshot();
    pasteboard.clearContents();
    pasteboard.setString(QStringLiteral("first"));
    RealDesktop::waitFor([] { return true; });

    // No second snapshot is taken here. The one from before the first text still stands, so this
    // text must be marked as well.
    pasteboard.clearContents();
    pasteboard.setString(QStringLiteral("second"));

    const QString hint = QStringLiteral("x-kde-passwordManagerHint");
    EXPECT_EQ(ClipboardPeer::read({hint}), (Formats{{hint, "secret"}}));
}

} // namespace
