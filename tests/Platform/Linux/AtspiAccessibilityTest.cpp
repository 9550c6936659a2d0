// Accessibility over AT-SPI against real GTK 3, GTK 4 and Qt 6 editors on the private desktop:
// text with an emoji and a combining mark in UTF-16 whatever the toolkit counts in, writing over
// the selection, and the Edit menu's Paste item found by its shortcut and pressed.

#include "Platform/Linux/MenuKeyBinding.h"
#include "Platform/Screens.h"
#include "RealDesktop.h"
#include "support/TestEditor.h"

#include <gtest/gtest.h>

#include <QTest>

namespace {

const QString before = QStringLiteral("a 😀 ");
// An astral emoji and e with a combining acute: 4 UTF-16 units, 3 code points, 2 characters.
const QString selected = QStringLiteral("😀e\u0301");
const QString after = QStringLiteral(" b");

QString attributeText(Accessibility& accessibility, const ElementHandle& element,
                      const char* attribute) {
    return accessibility.copyAttributeValue(element, QString::fromLatin1(attribute))
        .as<QString>()
        .value_or(QStringLiteral("<none>"));
}

class AtspiEditor : public testing::TestWithParam<TestEditor::Kind> {
protected:
    void SetUp() override {
        ASSERT_TRUE(editor.waitUntilReady());
        ASSERT_TRUE(editor.hold(before, selected, after));
    }

    ElementHandle focusedField() { return editor.focusedField(accessibility); }

    // The backend as the application has it: among the other desktop services, which it uses.
    RealDesktop desktop;
    Accessibility& accessibility = Platform::accessibility();
    TestEditor editor{GetParam()};
};

TEST_P(AtspiEditor, ReadsTheSelectionInUtf16) {
    EXPECT_TRUE(accessibility.isProcessTrusted(Accessibility::TrustPrompt::no));
    const ElementHandle field = focusedField();
    ASSERT_TRUE(field);
    EXPECT_EQ(attributeText(accessibility, field, "AXSelectedText"), selected);
    EXPECT_EQ(accessibility.copyAttributeValue(field, QStringLiteral("AXSelectedTextRange"))
                  .as<TextRange>(),
              (TextRange{before.size(), selected.size()}));
}

TEST_P(AtspiEditor, ReadsTheCaretAsAnEmptySelection) {
    // Another text than the one held, so that the editor's report tells the new one is in.
    ASSERT_TRUE(editor.hold(selected + before, QString(), after));
    const ElementHandle field = focusedField();
    ASSERT_TRUE(field);
    EXPECT_EQ(attributeText(accessibility, field, "AXSelectedText"), QString());
    EXPECT_EQ(accessibility.copyAttributeValue(field, QStringLiteral("AXSelectedTextRange"))
                  .as<TextRange>(),
              (TextRange{selected.size() + before.size(), 0}));
}

TEST_P(AtspiEditor, WritesOverTheSelection) {
    const ElementHandle field = focusedField();
    ASSERT_TRUE(field);
    ASSERT_TRUE(accessibility.isAttributeSettable(field, QStringLiteral("AXSelectedText")));
    const QString replacement = QStringLiteral("👍🏽 ok");
    EXPECT_EQ(accessibility.setAttributeValue(field, QStringLiteral("AXSelectedText"), replacement),
              AccessibilityCode::success);
    EXPECT_TRUE(editor.waitForText(before + replacement + after)) << editor.text().toStdString();
    EXPECT_EQ(attributeText(accessibility, field, "AXValue"), before + replacement + after);
}

INSTANTIATE_TEST_SUITE_P(, AtspiEditor, testing::ValuesIn(TestEditor::everyKind),
                         TestEditor::caseName);

// A menu item as the replacement chain sees it.
struct SeenItem {
    ElementHandle element;
    QString character;
    qint64 modifiers;
    bool enabled;
};

void collectItems(Accessibility& accessibility, const ElementHandle& element, int depth,
                  std::vector<SeenItem>& items) {
    const auto children = accessibility.copyAttributeValue(element, QStringLiteral("AXChildren"))
                              .as<std::vector<ElementHandle>>();
    if (!children || depth > 4)
        return;
    for (const ElementHandle& child : *children) {
        // Qt gives a menu title its mnemonic as its binding (Alt+E); only V matters here.
        auto character =
            accessibility.copyAttributeValue(child, QStringLiteral("AXMenuItemCmdChar"))
                .as<QString>();
        if (character && character->toLower() == QLatin1String("v"))
            items.push_back(
                {child, *character,
                 accessibility.copyAttributeValue(child, QStringLiteral("AXMenuItemCmdModifiers"))
                     .as<qint64>()
                     .value_or(-1),
                 accessibility.copyAttributeValue(child, QStringLiteral("AXEnabled"))
                     .as<bool>()
                     .value_or(false)});
        collectItems(accessibility, child, depth + 1, items);
    }
}

// On X11 the toolkit knows where its window is: the selection's frame lies on the screen, and
// moves right with the selection. (GTK 4's text view tells no frame.)
class AtspiExtents : public AtspiEditor {};

TEST_P(AtspiExtents, TellWhereTheSelectionIsOnScreen) {
    const ElementHandle field = focusedField();
    ASSERT_TRUE(field);
    const auto bounds = [&] {
        return accessibility.copyAttributeValue(field, QStringLiteral("AXSelectedTextBounds"))
            .as<QRectF>();
    };
    const std::optional<QRectF> emoji = bounds();
    ASSERT_TRUE(emoji);
    EXPECT_FALSE(emoji->isEmpty());
    const std::optional<Screen> screen = Platform::screens().mainScreen();
    ASSERT_TRUE(screen);
    EXPECT_TRUE(screen->frame.contains(*emoji));

    ASSERT_TRUE(editor.hold(before + selected + QStringLiteral(" x "), QStringLiteral("b"), {}));
    const std::optional<QRectF> letter = bounds();
    ASSERT_TRUE(letter);
    EXPECT_GT(letter->x(), emoji->x() + emoji->width() - 1);
    EXPECT_NEAR(letter->center().y(), emoji->center().y(), emoji->height() / 2);
}

INSTANTIATE_TEST_SUITE_P(, AtspiExtents,
                         testing::Values(TestEditor::Kind::gtk3Entry, TestEditor::Kind::qtLineEdit,
                                         TestEditor::Kind::qtTextEdit),
                         TestEditor::caseName);

class AtspiMenu : public AtspiEditor {};

TEST_P(AtspiMenu, FindsAndPressesPasteByItsShortcutAndKeepsTheFocusedField) {
    const ElementHandle field = focusedField();
    ASSERT_TRUE(field);
    std::optional<ElementHandle> menuBar;
    (void)QTest::qWaitFor(
        [&] {
            menuBar = accessibility
                          .copyAttributeValue(accessibility.applicationElement(editor.processId()),
                                              QStringLiteral("AXMenuBar"))
                          .as<ElementHandle>();
            return menuBar.has_value();
        },
        int(TestEditor::patience.count()));
    ASSERT_TRUE(menuBar);

    std::vector<SeenItem> items;
    collectItems(accessibility, *menuBar, 0, items);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].modifiers, MenuModifier::shift);
    EXPECT_EQ(items[1].modifiers, 0);
    EXPECT_TRUE(items[1].enabled);

    EXPECT_EQ(accessibility.performAction(items[1].element, QStringLiteral("AXPress")),
              AccessibilityCode::success);
    EXPECT_TRUE(editor.waitForActivation(QStringLiteral("paste")));
    EXPECT_EQ(editor.activations(), QStringList{QStringLiteral("paste")});
    // A GTK 3 menu keeps its focus after the press; the field is still the one that answers.
    const ElementHandle afterPress = accessibility.focusedElement();
    ASSERT_TRUE(afterPress);
    EXPECT_EQ(attributeText(accessibility, afterPress, "AXSelectedText"),
              attributeText(accessibility, field, "AXSelectedText"));
    EXPECT_TRUE(accessibility.isAttributeSettable(afterPress, QStringLiteral("AXSelectedText")));
}

INSTANTIATE_TEST_SUITE_P(, AtspiMenu,
                         testing::Values(TestEditor::Kind::gtk3Entry, TestEditor::Kind::qtLineEdit),
                         TestEditor::caseName);

} // namespace
