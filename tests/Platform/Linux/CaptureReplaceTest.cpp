// The capture and replacement chains on the real desktop services, against GTK 3, GTK 4 and Qt 6
// editors: the selection is read and written over through accessibility, without the clipboard.

#include "Graphemes.h"
#include "Platform/Accessibility.h"
#include "RealDesktop.h"
#include "TextCapture.h"
#include "TextReplace.h"
#include "support/LogCapture.h"
#include "support/TestEditor.h"

#include <gtest/gtest.h>

namespace {

const QString before = QStringLiteral("Dear team, ");
const QString selected = QStringLiteral("i has a apple 😀 café");
const QString after = QStringLiteral(" thanks");

class CaptureReplace : public testing::TestWithParam<TestEditor::Kind> {
protected:
    void SetUp() override {
        ASSERT_TRUE(editor.waitUntilReady());
        ASSERT_TRUE(editor.hold(before, selected, after));
        ASSERT_TRUE(RealDesktop::waitForFrontmost(editor.processId()));
        ASSERT_TRUE(editor.focusedField(Platform::accessibility()));
    }

    bool logged(const QString& message) const {
        for (const LoggedLine& line : log.lines())
            if (line.message == message)
                return true;
        return false;
    }

    RealDesktop desktop;
    TestEditor editor{GetParam()};
    LogCapture log;
};

TEST_P(CaptureReplace, CapturesTheSelectionThroughAccessibility) {
    EXPECT_EQ(TextCapture().currentSelection(), selected);
    EXPECT_TRUE(logged(
        QStringLiteral("Captured via Accessibility (%1 chars)").arg(Graphemes::count(selected))));
}

TEST_P(CaptureReplace, ReplacesTheSelectionThroughAccessibility) {
    const QString polished = QStringLiteral("I have an apple 😀 café");
    TextReplace().replace(polished);
    EXPECT_TRUE(editor.waitForText(before + polished + after)) << editor.text().toStdString();
    EXPECT_TRUE(logged(QStringLiteral("Replaced via Accessibility set-value (%1 chars)")
                           .arg(Graphemes::count(polished))));
}

INSTANTIATE_TEST_SUITE_P(, CaptureReplace, testing::ValuesIn(TestEditor::everyKind),
                         TestEditor::caseName);

} // namespace
