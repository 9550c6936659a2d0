#include "RealDesktop.h"

#include "Platform/Accessibility.h"
#include "Platform/MainQueue.h"
#include "Platform/Pasteboard.h"
#include "Text/TextCapture.h"
#include "Text/TextReplace.h"
#include "support/TestEditor.h"

#include <gtest/gtest.h>

#include <QTest>

namespace {

// An accessibility tree with nothing in it, as an application that offers none shows it: the
// capture and replacement chains fall through to the Command keystrokes.
class NoAccessibility final : public Accessibility {
public:
    bool isProcessTrusted(TrustPrompt) override { return true; }
    ElementHandle systemWideElement() override { return nullptr; }
    ElementHandle applicationElement(qint64) override { return nullptr; }
    AttributeResult copyAttributeValue(const ElementHandle&, const QString&) override {
        return {AccessibilityCode::noValue, std::nullopt};
    }
    bool isAttributeSettable(const ElementHandle&, const QString&) override { return false; }
    int setAttributeValue(const ElementHandle&, const QString&, const AttributeValue&) override {
        return AccessibilityCode::actionUnsupported;
    }
    int performAction(const ElementHandle&, const QString&) override {
        return AccessibilityCode::actionUnsupported;
    }
    qint64 processIdOf(const ElementHandle&) override { return 0; }
};

const ClipboardFormats usersClipboard = {
    {QStringLiteral("text/plain"), "the user's text"},
    {QStringLiteral("text/html"), "<p>the user's text</p>"},
    {QStringLiteral("application/x-quillet-test"), QByteArray("\x00\x7f\xff", 3)},
};

// GTK 4 drops the keys of its first moments, focused or not: a key is typed, one at a time, until
// one shows.
bool waitUntilTyping(TestEditor& editor) {
    constexpr int attempts = 50;
    constexpr int attemptMilliseconds = 300;
    const unsigned int x = Keyboard::keycode("x");
    for (int attempt = 0; attempt < attempts; ++attempt) {
        Keyboard::press(x);
        Keyboard::release(x);
        if (QTest::qWaitFor([&] { return editor.text().contains(u'x'); }, attemptMilliseconds))
            return true;
    }
    return false;
}

class KeystrokeChains : public testing::TestWithParam<TestEditor::Kind> {};

TEST_P(KeystrokeChains, CaptureAndReplaceTheSelectionAndGiveTheClipboardBack) {
    RealDesktop desktop(std::make_unique<NoAccessibility>());
    TestEditor editor(GetParam());
    ASSERT_TRUE(editor.waitUntilReady());
    ASSERT_TRUE(RealDesktop::waitForFrontmost(editor.processId()));
    ASSERT_TRUE(waitUntilTyping(editor));
    ASSERT_TRUE(
        editor.hold(QStringLiteral("keep "), QStringLiteral("copied"), QStringLiteral(" keep")));
    ClipboardPeer owner(usersClipboard);
    ASSERT_TRUE(owner.waitUntilOwning());

    // The GTK editors hold PRIMARY for their selection and are read from it; a selection Qt was
    // given by its program is not offered there, and is copied with Ctrl+C.
    EXPECT_EQ(TextCapture().currentSelection(), QStringLiteral("copied"));
    EXPECT_EQ(ClipboardPeer::read(formatsOf(usersClipboard)), usersClipboard)
        << "the capture put the clipboard back";

    TextReplace().replace(QStringLiteral("polished"));

    EXPECT_TRUE(editor.waitForText(QStringLiteral("keep polished keep")));
    bool restored = false;
    Platform::mainQueue().postAfter(0.5, [&restored] { restored = true; });
    ASSERT_TRUE(RealDesktop::waitFor([&restored] { return restored; }));
    EXPECT_EQ(ClipboardPeer::read(formatsOf(usersClipboard)), usersClipboard)
        << "the paste put the clipboard back";
}

INSTANTIATE_TEST_SUITE_P(, KeystrokeChains,
                         testing::Values(TestEditor::Kind::gtk3Entry,
                                         TestEditor::Kind::gtk4TextView,
                                         TestEditor::Kind::qtLineEdit),
                         [](const auto& info) { return TestEditor::name(info.param); });

} // namespace
