/*
 * Puts the pasteboard up against clients that speak the X selection protocol directly and compares
 * what they are served target by target, with types and order. The first part runs an owner with
 * chosen data or faults, takes a snapshot, and then expects either an exact copy served back or an
 * owner left in place. The rest covers text of Quillet's own, the lending of text and the handover
 * to a clipboard manager on quitting. RawOwner and RawClipboard run as separate processes, so the
 * main loop must keep turning for them to be answered.
 */
#include "RealDesktop.h"

#include "Platform/MainQueue.h"
#include "Platform/Pasteboard.h"
#include "Text/PasteboardHelper.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTemporaryFile>

#include <cstdio>

namespace {

// Writes one target as the owner program takes it, name=type:hex. A UTF8_STRING of "hung" becomes
// UTF8_STRING=UTF8_STRING:68756e67.
QString target(const char* name, const char* type, const QByteArray& bytes) {
    return QStringLiteral("%1=%2:%3").arg(name, type, QString::fromLatin1(bytes.toHex()));
}

// The bytes of a large target, in a file: too long for a command line.
QString largeTarget(QTemporaryFile& file, const char* name, qsizetype size) {
    // The file has no name on disk until it is opened, and it is deleted with the object, so that
    // must outlive the owner that reads it.
    file.open();
    // A letter that changes every 4099 bytes breaks up the run of x: 'a' at 0, 'r' at 4099 (4099 %
    // 26 is 17), 'i' at 8198. A piece lost or put in the wrong place then shows in the comparison.
    QByteArray bytes(size, 'x');
    for (qsizetype i = 0; i < size; i += 4099)
        bytes[i] = char('a' + i % 26);
    file.write(bytes);
    // The owner opens the file by name in another process and would miss bytes still in this one's
    // buffer.
    file.flush();
    return QStringLiteral("%1=UTF8_STRING@%2").arg(name, file.fileName());
}

struct OwnerCase {
    const char* name;
    // A function and not a list, because some cases must first fill the file that the running test
    // provides.
    std::function<QStringList(QTemporaryFile&)> arguments;
    // Whether the snapshot is expected to succeed; if not, the owner must keep the clipboard.
    bool readable;
    // Whether the owner keeps the reader waiting, which serves the main loop meanwhile.
    bool keepsWaiting = true;
    // Whether the owner is stopped once it owns the clipboard, before the snapshot.
    bool hung = false;
};
void PrintTo(const OwnerCase& c, std::ostream* out) {
    *out << c.name;
}

// Starts with a valid é, then has two bytes that never occur in UTF-8 and a lead byte with no
// continuation. Decoding it to text and back would change it.
const QByteArray invalidUtf8("caf\xc3\xa9 \xff\xfe broken \xc3 end");
// The length is given so that the NUL is kept: 15 characters and the NUL make 16.
const QByteArray trailingNul("text with a NUL\0", 16);
// A little-endian byte order mark and eight characters of two bytes each: 2 + 16 = 18.
const QByteArray utf16Html = QByteArray("\xff\xfe<\0b\0>\0\xe9\0<\0/\0b\0>\0", 18);

// Makes targets whose data is their own number, so that mixed-up answers show. Number 12 has the
// data 3132, the hex of "12".
QStringList manyTargets(int count) {
    QStringList arguments;
    for (int i = 0; i < count; ++i)
        arguments << QStringLiteral("application/x-quillet-%1=application/x-quillet-%1:%2")
                         .arg(i)
                         .arg(QString::fromLatin1(QByteArray::number(i).toHex()));
    return arguments;
}

class HostileOwner : public testing::TestWithParam<OwnerCase> {};

// Whatever the owner does, the snapshot is all of its clipboard or nothing, and what Quillet
// serves back from it is every target with the owner's very bytes and types, and nothing more.
TEST_P(HostileOwner, IsCopiedWholeOrLeftAlone) {
    RealDesktop desktop;
    // Declared before the owner and so destroyed after it, which keeps the file there while the
    // owner runs.
    QTemporaryFile file;
    RawOwner owner(GetParam().arguments(file));
    ASSERT_TRUE(owner.waitUntilOwning());
    // Read straight from the owner as the standard to compare with. The other cases are not read,
    // as their owners would hold up this reader as well.
    const std::vector<RawTarget> before =
        GetParam().readable ? RawClipboard::read() : std::vector<RawTarget>{};
    if (GetParam().hung)
        owner.freeze();

    QElapsedTimer timer;
    timer.start();
    bool served = false;
    // Nothing else runs the main loop before the check, so the flag shows whether the snapshot
    // itself did. Cases that may finish sooner than 50 ms turn the check off with keepsWaiting.
    Platform::mainQueue().postAfter(0.05, [&served] { served = true; });
    const auto snapshot = PasteboardHelper::snapshot();
    const qint64 took = timer.elapsed();
    std::printf("[ measured ] %s: %s in %lld ms\n", GetParam().name,
                snapshot ? "copied" : "gave up", static_cast<long long>(took));
    EXPECT_TRUE(served || !GetParam().keepsWaiting) << "the main loop kept running";

    // Giving up must leave no trace: no snapshot, and the same process still owning the clipboard.
    if (!GetParam().readable) {
        EXPECT_FALSE(snapshot);
        EXPECT_EQ(Platform::pasteboard().ownerProcessId(), owner.pid()) << "left alone";
        return;
    }
    ASSERT_TRUE(snapshot);
    owner.thaw();
    PasteboardHelper::restore(*snapshot);
    // Quillet is now the one serving, so equality covers bytes, types, order and the absence of
    // extra targets.
    const std::vector<RawTarget> after = RawClipboard::read();
    EXPECT_EQ(after, before);
    qsizetype bytes = 0;
    for (const PasteboardRepresentation& representation : snapshot->front().representations)
        bytes += representation.data.size();
    std::printf("[ measured ] %s: %zu targets, %lld bytes copied and served back\n",
                GetParam().name, after.size(), static_cast<long long>(bytes));
}

INSTANTIATE_TEST_SUITE_P(
    , HostileOwner,
    testing::Values(
        OwnerCase{"InvalidUtf8TrailingNulTwoStringsUtf16Html",
                  [](QTemporaryFile&) {
                      // UTF8_STRING and STRING hold different texts, so neither may be made from
                      // the other. TEXT is answered with another type than its name, and that type
                      // must be kept too.
                      return QStringList{
                          target("UTF8_STRING", "UTF8_STRING", invalidUtf8),
                          target("STRING", "STRING", "latin \xe9 not the same"),
                          target("text/plain", "text/plain", trailingNul),
                          target("text/html", "text/html", utf16Html),
                          target("image/png", "image/png", QByteArray("\x89PNG\r\n\x1a\n\0\1", 10)),
                          target("TEXT", "COMPOUND_TEXT", "compound"),
                      };
                  },
                  true, false},
        OwnerCase{"AnswersTargetsAfter700ms",
                  [](QTemporaryFile&) {
                      // Slow but still within what the snapshot waits for; the next case, at 2
                      // seconds, is not.
                      return QStringList{QStringLiteral("--targets-after"), QStringLiteral("0.7"),
                                         target("UTF8_STRING", "UTF8_STRING", "slow")};
                  },
                  true},
        OwnerCase{"AnswersTargetsAfter2s",
                  [](QTemporaryFile&) {
                      return QStringList{QStringLiteral("--targets-after"), QStringLiteral("2"),
                                         target("UTF8_STRING", "UTF8_STRING", "slower")};
                  },
                  false},
        OwnerCase{"Hung",
                  [](QTemporaryFile&) {
                      // The data is ordinary; the freeze alone makes this owner unreadable.
                      return QStringList{target("UTF8_STRING", "UTF8_STRING", "hung")};
                  },
                  false, true, true},
        OwnerCase{"ListsTargetsButServesNone",
                  [](QTemporaryFile&) {
                      // The names arrive but no bytes do, and a list of empty targets must not
                      // pass for a copy.
                      QStringList arguments = manyTargets(5);
                      arguments.prepend(QStringLiteral("--no-data"));
                      return arguments;
                  },
                  false},
        OwnerCase{"IncrStallsAfterThreePieces",
                  [](QTemporaryFile& file) {
                      // The transfer of 5 MiB begins well and then stops, so what has arrived must
                      // be thrown away and not kept as the whole.
                      return QStringList{QStringLiteral("--incr-stall"), QStringLiteral("3"),
                                         largeTarget(file, "UTF8_STRING", 5 * 1024 * 1024)};
                  },
                  false},
        OwnerCase{"AnswersEachTargetAfter2s",
                  [](QTemporaryFile&) {
                      // The list of targets comes promptly here; it is the data of each that comes
                      // too late.
                      QStringList arguments = manyTargets(3);
                      arguments << QStringLiteral("--each-after") << QStringLiteral("2");
                      return arguments;
                  },
                  false},
        OwnerCase{"FiftyTargets", [](QTemporaryFile&) { return manyTargets(50); }, true, false},
        OwnerCase{"FiftyMegabytesByIncr",
                  [](QTemporaryFile& file) {
                      // 52,428,800 bytes, sent in pieces, must come through complete.
                      return QStringList{largeTarget(file, "UTF8_STRING", 50 * 1024 * 1024)};
                  },
                  true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(X11Clipboard, ServesTextOfItsOwnAndCountsEveryChangeOfHands) {
    RealDesktop desktop;
    Pasteboard& pasteboard = Platform::pasteboard();
    const qint64 before = pasteboard.changeCount();
    pasteboard.setString(QStringLiteral("café"));
    EXPECT_EQ(pasteboard.string(), QStringLiteral("café"));
    // The same text goes out twice as UTF-8 and once as Latin-1, where é is the single byte e9
    // instead of c3 a9.
    EXPECT_EQ(RawClipboard::read(),
              (std::vector<RawTarget>{
                  {"UTF8_STRING", "UTF8_STRING", "caf\xc3\xa9"},
                  {"text/plain;charset=utf-8", "text/plain;charset=utf-8", "caf\xc3\xa9"},
                  {"STRING", "STRING", "caf\xe9"}}));
    // Taking the clipboard counted once, and the two reads since then added nothing.
    EXPECT_EQ(pasteboard.changeCount(), before + 1);
    EXPECT_EQ(pasteboard.ownerProcessId(), std::nullopt) << "Quillet's own";

    RawOwner owner({target("UTF8_STRING", "UTF8_STRING", "theirs")});
    ASSERT_TRUE(owner.waitUntilOwning());
    EXPECT_EQ(pasteboard.changeCount(), before + 2);
    EXPECT_EQ(pasteboard.ownerProcessId(), owner.pid());
    EXPECT_EQ(pasteboard.string(), QStringLiteral("theirs"));
}

TEST(X11Clipboard, ALoanIsMarkedAndSeesWhenAnotherClientReadsIt) {
    RealDesktop desktop;
    Pasteboard& pasteboard = Platform::pasteboard();
    // The second argument is what a quit during the loan hands on, as QuitHandover shows; here
    // there is nothing.
    pasteboard.lend(QStringLiteral("polished"), {});
    EXPECT_EQ(pasteboard.lastLoanRead(), std::nullopt);

    // Taken from the main queue's clock, with which the time of the read is compared below.
    const double lentAt = Platform::mainQueue().now();
    // The reader holds back for half a second, so a time noted when the loan began would fail the
    // check below.
    const std::vector<RawTarget> read = RawClipboard::read(0.5);
    const auto readAt = pasteboard.lastLoanRead();
    ASSERT_TRUE(readAt);
    EXPECT_GE(*readAt - lentAt, 0.5) << "the read came late, and was seen when it came";
    EXPECT_NE(
        std::find(read.begin(), read.end(),
                  RawTarget{"x-kde-passwordManagerHint", "x-kde-passwordManagerHint", "secret"}),
        read.end());

    pasteboard.setString(QStringLiteral("for the user"));
    EXPECT_EQ(pasteboard.lastLoanRead(), std::nullopt) << "the loan is over";
    // The three targets are the ones listed in the test above; a hint would make a fourth.
    EXPECT_EQ(RawClipboard::read().size(), 3u) << "no hint on text left for the user";
}

// Quitting hands the user's clipboard to a clipboard manager, and never the loan.
struct QuitCase {
    const char* name;
    // Whether the user's item lies behind a loan when the services go, or is on the clipboard
    // itself.
    bool lent;
};

class QuitHandover : public testing::TestWithParam<QuitCase> {};

TEST_P(QuitHandover, GivesTheUsersClipboardToTheManager) {
    QProcess manager;
    manager.start(RawClipboard::program(), {QStringLiteral("manager")});
    ASSERT_TRUE(RealDesktop::waitFor([&] { return manager.canReadLine(); }));
    // Takes the greeting off the output, so that the next line waited for is the report of what
    // was saved.
    manager.readLine();
    const PasteboardItem users{{{QStringLiteral("text/html"), "<b>mine</b>"},
                                {QStringLiteral("image/png"), QByteArray("\x89PNG\0", 5)}}};
    {
        // The end of this block destroys the services, which stands for quitting. The manager has
        // to be running before that to receive anything.
        RealDesktop desktop;
        if (GetParam().lent)
            Platform::pasteboard().lend(QStringLiteral("polished"), {users});
        else
            Platform::pasteboard().writeItems({users});
        QElapsedTimer timer;
        timer.start();
        // Quillet quits here.
        std::printf("[ measured ] %s: services gone\n", GetParam().name);
    }
    ASSERT_TRUE(RealDesktop::waitFor([&] { return manager.canReadLine(); }));
    // Names the user's two types and no text, so in the lent case "polished" was not handed over.
    EXPECT_EQ(manager.readLine().trimmed(), QByteArray("saved text/html image/png"));
    // The services are gone by now, so these bytes must come from another owner.
    EXPECT_EQ(RawClipboard::read(),
              (std::vector<RawTarget>{{"text/html", "text/html", "<b>mine</b>"},
                                      {"image/png", "image/png", users.representations[1].data}}));
    manager.closeWriteChannel();
    manager.waitForFinished();
}

INSTANTIATE_TEST_SUITE_P(, QuitHandover,
                         testing::Values(QuitCase{"HoldingTheUsersClipboard", false},
                                         QuitCase{"WhileTheTextIsLent", true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
