/*
 * Checks synthetic input on a real X11 desktop: a posted copy command reaches an editor under
 * different layouts, held modifiers and Caps Lock are reported, and another client's keyboard grab
 * counts as secure input. The copy is awaited on the pasteboard, because the editor answers in its
 * own time. Modifiers and grabs are read right after they change, with no wait between.
 */
#include "RealDesktop.h"

#include "Core/KeyCodes.h"
#include "Platform/Pasteboard.h"
#include "Platform/SyntheticInput.h"
#include "Text/CommandKeystroke.h"
#include "support/TestEditor.h"

#include <gtest/gtest.h>

namespace {

class CopyOnLayout : public testing::TestWithParam<const char*> {};

// The C key moves on some layouts and is missing from others; Ctrl+C must still copy. A Russian
// layout comes with a Latin one beside it: with Cyrillic alone, GTK copies on no Ctrl+key at all,
// typed by hand or not.
TEST_P(CopyOnLayout, ReachesTheFocusedEditor) {
    // The layout is loaded before the desktop and the editor are set up, so both start with it.
    ASSERT_TRUE(RealDesktop::run(QStringLiteral("setxkbmap"), {QString::fromLatin1(GetParam())}));
    RealDesktop desktop;
    TestEditor editor(TestEditor::Kind::gtk3Entry);
    ASSERT_TRUE(editor.waitUntilReady());
    // Text before, selected text and text after: only the middle part should be copied.
    ASSERT_TRUE(
        editor.hold(QStringLiteral("keep "), QStringLiteral("copied"), QStringLiteral(" keep")));
    // Emptied first, so that "copied" can only come from the keystroke posted next.
    Platform::pasteboard().clearContents();

    CommandKeystroke::post(VirtualKey::c);

    EXPECT_TRUE(RealDesktop::waitFor(
        [] { return Platform::pasteboard().string() == QStringLiteral("copied"); }));
    // A plain c would have replaced the selection and left "keep c keep".
    EXPECT_EQ(editor.text(), QStringLiteral("keep copied keep")) << "no key typed into the text";
}

// The first two letters name the case, so "ru,us" becomes "ru"; a comma is not allowed in a test
// name.
INSTANTIATE_TEST_SUITE_P(, CopyOnLayout, testing::Values("us", "de", "ru,us"),
                         [](const auto& info) { return std::string(info.param, 2); });

TEST(XTestInput, SeesHeldModifiersAndCapsLock) {
    RealDesktop desktop;
    SyntheticInput& input = Platform::input();
    EXPECT_EQ(input.modifierFlags(), 0u);

    const unsigned int alt = Keyboard::keycode("Alt_L");
    const unsigned int control = Keyboard::keycode("Control_R");
    Keyboard::press(alt);
    Keyboard::press(control);
    // Alt reads as option and Control as command, here with the left Alt and the right Control.
    EXPECT_EQ(input.modifierFlags(), ModifierFlag::option | ModifierFlag::command);
    Keyboard::release(control);
    Keyboard::release(alt);
    EXPECT_EQ(input.modifierFlags(), 0u);

    const unsigned int capsLock = Keyboard::keycode("Caps_Lock");
    Keyboard::press(capsLock);
    Keyboard::release(capsLock);
    // The key is up again by now, so the flag comes from the lock's state.
    EXPECT_EQ(input.modifierFlags(), ModifierFlag::capsLock) << "locked, not held";
}

TEST(XTestInput, ReportsAnotherClientsKeyboardGrabAsSecureInput) {
    RealDesktop desktop;
    SyntheticInput& input = Platform::input();
    EXPECT_FALSE(input.isSecureInputEnabled());
    EXPECT_FALSE(input.isSecureInputEnabled()) << "asking let go of its own grab";

    OtherClient passwordPrompt;
    // Only one client at a time can hold the keyboard, and here it is not the one asking.
    ASSERT_TRUE(passwordPrompt.grabKeyboard());
    EXPECT_TRUE(input.isSecureInputEnabled());
}

} // namespace
