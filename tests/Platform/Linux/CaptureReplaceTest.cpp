// The capture and replacement chains on the real desktop services, against GTK 3, GTK 4 and Qt 6
// editors: the selection is read and written over through accessibility, without the clipboard;
// a field that refuses the write gets the text through its Edit menu's Paste, and the user's
// clipboard comes back.

#include "Core/Graphemes.h"
#include "Platform/Accessibility.h"
#include "Platform/Pasteboard.h"
#include "RealDesktop.h"
#include "Text/TextCapture.h"
#include "Text/TextReplace.h"
#include "support/LogCapture.h"
#include "support/TestEditor.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <cstdio>

namespace {

const QString before = QStringLiteral("Dear team, ");
const QString selected = QStringLiteral("i has a apple 😀 café");
const QString after = QStringLiteral(" thanks");

bool logged(const LogCapture& log, const QString& message) {
    for (const LoggedLine& line : log.lines())
        if (line.message == message)
            return true;
    return false;
}

class CaptureReplace : public testing::TestWithParam<TestEditor::Kind> {
protected:
    explicit CaptureReplace(TestEditor::Field field = TestEditor::Field::editable)
        : editor(GetParam(), field) {}

    void SetUp() override {
        ASSERT_TRUE(editor.waitUntilReady());
        ASSERT_TRUE(editor.hold(before, selected, after));
        ASSERT_TRUE(RealDesktop::waitForFrontmost(editor.processId()));
        ASSERT_TRUE(editor.focusedField(Platform::accessibility()));
    }

    RealDesktop desktop;
    TestEditor editor;
    LogCapture log;
};

TEST_P(CaptureReplace, CapturesTheSelectionThroughAccessibility) {
    EXPECT_EQ(TextCapture().currentSelection(), selected);
    EXPECT_TRUE(logged(
        log,
        QStringLiteral("Captured via Accessibility (%1 chars)").arg(Graphemes::count(selected))));
}

TEST_P(CaptureReplace, ReplacesTheSelectionThroughAccessibility) {
    const QString polished = QStringLiteral("I have an apple 😀 café");
    TextReplace().replace(polished);
    EXPECT_TRUE(editor.waitForText(before + polished + after)) << editor.text().toStdString();
    EXPECT_TRUE(logged(log, QStringLiteral("Replaced via Accessibility set-value (%1 chars)")
                                .arg(Graphemes::count(polished))));
}

INSTANTIATE_TEST_SUITE_P(, CaptureReplace, testing::ValuesIn(TestEditor::everyKind),
                         TestEditor::caseName);

// The editors that keep an undo history of what accessibility writes: one Ctrl+Z after the write
// loses no text. The rewrite goes in before the selection goes, so the undo takes back the
// deletion and shows both texts; the other way round it would take back the insertion and show
// neither.
class UndoAfterReplace : public CaptureReplace {};

TEST_P(UndoAfterReplace, OneCtrlZShowsBothTextsAndLosesNone) {
    const QString polished = QStringLiteral("I have an apple 😀 café");
    TextReplace().replace(polished);
    ASSERT_TRUE(editor.waitForText(before + polished + after)) << editor.text().toStdString();

    ASSERT_TRUE(RealDesktop::run(QStringLiteral("xdotool"),
                                 {QStringLiteral("key"), QStringLiteral("ctrl+z")}));

    EXPECT_TRUE(editor.waitForText(before + selected + polished + after))
        << editor.text().toStdString();
}

INSTANTIATE_TEST_SUITE_P(, UndoAfterReplace,
                         testing::Values(TestEditor::Kind::gtk4TextView,
                                         TestEditor::Kind::qtTextEdit),
                         TestEditor::caseName);

// A GTK 4 window takes focus before its application is on the accessibility desktop: its first
// frame holds up its main loop, and with it the registration and every answer. A capture at once,
// as a user pressing the hot key right after the window showed, still reads the selection.
TEST(CaptureFromAStartingEditor, ReadsTheSelectionOfAGtk4ViewStillJoiningTheDesktop) {
    RealDesktop desktop;
    // Connected before the editor starts, as the application is from its launch.
    ASSERT_TRUE(Platform::accessibility().isProcessTrusted());
    TestEditor editor(TestEditor::Kind::gtk4TextView);
    ASSERT_TRUE(editor.waitUntilReady());
    ASSERT_TRUE(editor.hold(before, selected, after));
    ASSERT_TRUE(RealDesktop::waitForFrontmost(editor.processId()));
    LogCapture log;

    EXPECT_EQ(TextCapture().currentSelection(), selected);
    EXPECT_TRUE(logged(
        log,
        QStringLiteral("Captured via Accessibility (%1 chars)").arg(Graphemes::count(selected))));
}

// The focused object is kept from the focus events and asked again while it has the focus in the
// application in front. An application off the accessibility bus sends no event as it comes to the
// front, so the editor's object kept from before must not answer for it, whether the editor still
// runs behind it or has quit (its object gone): the capture gets the other application's text.
// (The kept object answering is what every capture above does.)
class KeptFocus : public testing::TestWithParam<bool> {};

TEST_P(KeptFocus, DoesNotAnswerForAnotherApplicationInFront) {
    const bool editorQuits = GetParam();
    RealDesktop desktop;
    ASSERT_TRUE(Platform::accessibility().isProcessTrusted());
    // Qt keeps a selection when its window goes to the back.
    auto editor = std::make_unique<TestEditor>(TestEditor::Kind::qtLineEdit);
    ASSERT_TRUE(editor->waitUntilReady());
    ASSERT_TRUE(editor->hold(before, selected, after));
    ASSERT_TRUE(RealDesktop::waitForFrontmost(editor->processId()));
    ASSERT_EQ(TextCapture().currentSelection(), selected);

    const QString elsewhere = QStringLiteral("words of an application off the bus");
    qputenv("NO_AT_BRIDGE", "1");
    auto offTheBus = std::make_unique<TestEditor>(TestEditor::Kind::gtk3Entry);
    qunsetenv("NO_AT_BRIDGE");
    ASSERT_TRUE(offTheBus->waitUntilReady());
    ASSERT_TRUE(offTheBus->hold(QString(), elsewhere, QString()));
    ASSERT_TRUE(RealDesktop::waitForFrontmost(offTheBus->processId()));
    if (editorQuits)
        editor.reset();
    EXPECT_EQ(TextCapture().currentSelection(), elsewhere);
}

INSTANTIATE_TEST_SUITE_P(, KeptFocus, testing::Bool(), [](const auto& info) {
    return info.param ? "EditorQuit" : "EditorBehind";
});

class MenuPasteReplace : public CaptureReplace {
protected:
    MenuPasteReplace() : CaptureReplace(TestEditor::Field::readOnly) {}
};

TEST_P(MenuPasteReplace, PastesThroughTheEditMenuAndGivesTheClipboardBack) {
    const ClipboardFormats users{
        {QStringLiteral("text/plain"), QByteArray("the user's clipboard")}};
    {
        ClipboardPeer owner(users);
        ASSERT_TRUE(owner.waitUntilOwning());
        TextReplace().replace(QStringLiteral("I have an apple"));
        EXPECT_TRUE(logged(log, QStringLiteral("Pasted via Edit>Paste menu action (AX)")));
        EXPECT_TRUE(editor.waitForActivation(QStringLiteral("paste")));
    }
    EXPECT_EQ(editor.activations(), QStringList{QStringLiteral("paste")});
    EXPECT_TRUE(RealDesktop::waitFor(
        [&] { return ClipboardPeer::read({QStringLiteral("text/plain")}) == users; }));
}

INSTANTIATE_TEST_SUITE_P(, MenuPasteReplace,
                         testing::Values(TestEditor::Kind::gtk3Entry, TestEditor::Kind::qtLineEdit),
                         TestEditor::caseName);

// A clipboard of the user's, which a password could be part of, for an owner of its own.
const QStringList usersTargets = {
    QStringLiteral("UTF8_STRING=UTF8_STRING:%1")
        .arg(QString::fromLatin1(QByteArray("password \xc3\xa9").toHex())),
    QStringLiteral("text/html=text/html:3c623e"),
};

bool holdsTheSelectionInFront(TestEditor& editor) {
    return editor.waitUntilReady() && editor.hold(before, selected, after) &&
           RealDesktop::waitForFrontmost(editor.processId());
}

// An editor that handles Ctrl+V late pastes the rewrite, not the user's clipboard, which then
// comes back byte for byte.
class LatePaste : public testing::TestWithParam<double> {};

TEST_P(LatePaste, GetsTheRewriteAndTheUsersClipboardComesBack) {
    RealDesktop desktop;
    const auto editor = TestEditor::pastingLate(GetParam());
    ASSERT_TRUE(holdsTheSelectionInFront(*editor));
    RawOwner owner(usersTargets);
    ASSERT_TRUE(owner.waitUntilOwning());
    const std::vector<RawTarget> users = RawClipboard::read();
    ASSERT_EQ(users.size(), 2u);
    Pasteboard& pasteboard = Platform::pasteboard();
    const qint64 lent = pasteboard.changeCount() + 1;

    QElapsedTimer timer;
    timer.start();
    TextReplace().replace(QStringLiteral("I have an apple"));
    ASSERT_EQ(pasteboard.changeCount(), lent) << "the text is lent";
    EXPECT_TRUE(editor->waitForText(before + QStringLiteral("I have an apple") + after));
    const qint64 pasted = timer.elapsed();
    EXPECT_TRUE(RealDesktop::waitFor([&] { return pasteboard.changeCount() > lent; }));
    const qint64 restored = timer.elapsed();
    EXPECT_EQ(RawClipboard::read(), users);
    std::printf("[ measured ] paste read %.1f s late: text in at %lld ms, clipboard back at %lld "
                "ms\n",
                GetParam(), static_cast<long long>(pasted), static_cast<long long>(restored));
}

INSTANTIATE_TEST_SUITE_P(, LatePaste, testing::Values(0.5, 1.0, 3.0), [](const auto& info) {
    return "After" + std::to_string(int(info.param * 1000)) + "ms";
});

// An editor that answers Ctrl+C after the capture gave up has its copy undone, and the user's
// clipboard is back byte for byte. Another application holds PRIMARY, so the capture has only
// Ctrl+C left to try.
TEST(LateCopy, IsUndone) {
    RealDesktop desktop;
    LogCapture log;
    const auto editor = TestEditor::copyingLate(2.0);
    ASSERT_TRUE(holdsTheSelectionInFront(*editor));
    RawOwner elsewhere({QStringLiteral("--primary")});
    ASSERT_TRUE(elsewhere.waitUntilOwning());
    RawOwner owner(usersTargets);
    ASSERT_TRUE(owner.waitUntilOwning());
    const std::vector<RawTarget> users = RawClipboard::read();
    ASSERT_EQ(users.size(), 2u);

    EXPECT_EQ(TextCapture().currentSelection(), std::nullopt);

    EXPECT_TRUE(RealDesktop::waitFor([&] {
        return logged(log, QStringLiteral("Late copy by the source app after Cmd+C gave up; put "
                                          "the clipboard back"));
    }));
    EXPECT_EQ(RawClipboard::read(), users);
}

} // namespace
