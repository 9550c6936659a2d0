// The capture and replacement chains on the real desktop services, against GTK 3, GTK 4 and Qt 6
// editors: the selection is read and written over through accessibility, without the clipboard;
// a field that refuses the write gets the text through its Edit menu's Paste, and the user's
// clipboard comes back.

#include "Core/Graphemes.h"
#include "Platform/Accessibility.h"
#include "RealDesktop.h"
#include "Text/TextCapture.h"
#include "Text/TextReplace.h"
#include "support/LogCapture.h"
#include "support/TestEditor.h"

#include <gtest/gtest.h>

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

} // namespace
