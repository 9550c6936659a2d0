/*
 * Drives the hot-key service on a real X11 desktop: keys are pressed through the Keyboard helpers,
 * and the tests look at which identifiers fired, how many ungrabs were sent, or whether a second
 * client got the key instead. A desktop comes first in a test, then the recorder that installs the
 * handler, then the grabs, so the recorder is gone before the desktop is. A press reaches the
 * handler some time after it was typed, which is why results are awaited with waitFor before they
 * are compared. The last test only reads the keyboard's layout-switch option.
 */
#include "RealDesktop.h"

#include "Platform/HotKeys.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <X11/X.h>

#include <vector>

namespace {

// The service's own key numbering, not X11 keycodes. What is typed goes by X11 keycodes instead,
// looked up by name, as with "p".
constexpr quint32 pKey = 35;
constexpr quint32 zKey = 6;
// Command and option together, which the service grabs as Ctrl+Alt.
constexpr quint32 commandOption = 0x0900;

// The hot-key service with every press recorded by the identifier it fired for.
class HotKeyPresses {
public:
    // The handler captures this, so the object has to stay where it is until the destructor
    // removes the handler.
    HotKeyPresses()
        : handler(Platform::hotKeys().installHandler(
              HotKeyEventKind::pressed, [this](HotKeyID id) { fired.push_back(id.id); })) {}
    ~HotKeyPresses() { Platform::hotKeys().removeHandler(handler); }

    // The handler gets the id back in its HotKeyID. The result tests false when the grab was
    // refused.
    HotKeyRef grab(quint32 keyCode, quint32 id) {
        return Platform::hotKeys().registerHotKey(keyCode, commandOption,
                                                  {quilletHotKeySignature, id});
    }

    // Declared before handler, so it exists by the time a press can be recorded.
    std::vector<quint32> fired;

private:
    HotKeyHandlerRef handler;
};

// Ctrl+Alt and the key, as the user types them.
void typeControlAlt(unsigned int keycode) {
    // The modifiers go down before the key and up after it, so that the key's press carries both.
    const unsigned int control = Keyboard::keycode("Control_L");
    const unsigned int alt = Keyboard::keycode("Alt_L");
    Keyboard::press(control);
    Keyboard::press(alt);
    Keyboard::press(keycode);
    Keyboard::release(keycode);
    Keyboard::release(alt);
    Keyboard::release(control);
}

// One press and release turns a lock on, and it stays on for the keys typed afterwards.
void toggle(const char* lockKey) {
    Keyboard::press(Keyboard::keycode(lockKey));
    Keyboard::release(Keyboard::keycode(lockKey));
}

class LocksOn : public testing::TestWithParam<std::vector<const char*>> {};

// X11 compares a grab with the exact modifier state, locks included. A grab of Ctrl+Alt alone
// would therefore miss the press while Num Lock or Caps Lock is on.
TEST_P(LocksOn, DoNotKeepAHotKeyFromFiring) {
    RealDesktop desktop;
    HotKeyPresses presses;
    const HotKeyRef grabbed = presses.grab(pKey, 7);
    ASSERT_TRUE(grabbed);
    for (const char* lock : GetParam())
        toggle(lock);

    typeControlAlt(Keyboard::keycode("p"));

    EXPECT_TRUE(RealDesktop::waitFor([&] { return !presses.fired.empty(); }));
    // Exactly one entry: however many lock states are covered, one press fires once.
    EXPECT_EQ(presses.fired, std::vector<quint32>{7});
}

INSTANTIATE_TEST_SUITE_P(, LocksOn,
                         testing::Values(std::vector<const char*>{},
                                         std::vector<const char*>{"Num_Lock"},
                                         std::vector<const char*>{"Caps_Lock"},
                                         std::vector<const char*>{"Num_Lock", "Caps_Lock"}),
                         [](const auto& info) {
                             // Takes the first three letters of each lock: {"Num_Lock",
                             // "Caps_Lock"} becomes "NumLock", then "NumLockCapLock". The empty
                             // list stays "None".
                             std::string name = "None";
                             for (const char* lock : info.param)
                                 name =
                                     (name == "None" ? "" : name) + std::string(lock, 3) + "Lock";
                             return name;
                         });

// A grab let go of to be taken again leaves a moment in which the combination reaches the focused
// window: a terminal would get Ctrl+Alt+P as a control character.
TEST(X11HotKeys, HoldOnToTheirGrabsWhileTheKeysStayInPlace) {
    RealDesktop desktop;
    HotKeyPresses presses;
    const HotKeyRef grabbed = presses.grab(pKey, 7);
    ASSERT_TRUE(grabbed);
    KeyUngrabs ungrabs;

    typeControlAlt(Keyboard::keycode("p"));
    ASSERT_TRUE(RealDesktop::waitFor([&] { return presses.fired.size() == 1; }));
    EXPECT_EQ(ungrabs.count(), 0) << "the modifiers changed the keyboard's state";

    ASSERT_TRUE(RealDesktop::run(QStringLiteral("setxkbmap"), {QStringLiteral("us")}));
    typeControlAlt(Keyboard::keycode("p"));
    // fired is not cleared in between, so the second press makes it two.
    ASSERT_TRUE(RealDesktop::waitFor([&] { return presses.fired.size() == 2; }));
    EXPECT_EQ(ungrabs.count(), 0) << "the same layout loaded again mapped every key anew";
}

TEST(X11HotKeys, LeavesACombinationAnotherClientHoldsToIt) {
    RealDesktop desktop;
    LogCapture log;
    OtherClient other;
    const unsigned int p = Keyboard::keycode("p");
    // Has to come before the service's attempt: X11 gives a key combination to the first client
    // that grabs it and refuses the next.
    ASSERT_TRUE(other.grabKey(p, ControlMask | Mod1Mask));
    HotKeyPresses presses;

    EXPECT_FALSE(presses.grab(pKey, 1));
    // A second identifier for the same combination is refused as well, but adds no second message
    // to the log.
    EXPECT_FALSE(presses.grab(pKey, 2));
    EXPECT_EQ(log.messages(QStringLiteral("polish")),
              std::vector<QString>{QStringLiteral(
                  "Hot key Ctrl+Alt+P is taken by another application; it will not fire")})
        << "said once";

    typeControlAlt(p);
    EXPECT_TRUE(RealDesktop::waitFor([&] { return other.receivedKeyPress(); }));
    EXPECT_TRUE(presses.fired.empty());
}

TEST(X11HotKeys, FollowsTheKeyToItsPlaceOnANewLayout) {
    RealDesktop desktop;
    HotKeyPresses presses;
    const HotKeyRef grabbed = presses.grab(zKey, 3);
    ASSERT_TRUE(grabbed);

    // German keyboards have Z where US ones have Y.
    ASSERT_TRUE(RealDesktop::run(QStringLiteral("setxkbmap"), {QStringLiteral("de")}));
    // An X11 keycode names a place on the keyboard, not a letter, so it stays the same when the
    // layout changes. Here it is the key that types Y on a US layout and Z on a German one.
    const unsigned int usY = 29;
    // The new layout reaches the service at no fixed moment, and a press before that is lost. So
    // each try types again, which may fire more than once; only the first entry is compared.
    EXPECT_TRUE(RealDesktop::waitFor([&] {
        typeControlAlt(usY);
        return !presses.fired.empty();
    }));
    EXPECT_EQ(presses.fired.front(), 3u);

    Platform::hotKeys().unregisterHotKey(grabbed);
    presses.fired.clear();
    // The ungrab is sent at once, but the server may still serve the other client first.
    OtherClient other;
    // The server refuses this grab for as long as the old one stands, so its success shows that
    // the service let go.
    ASSERT_TRUE(RealDesktop::waitFor([&] { return other.grabKey(usY, ControlMask | Mod1Mask); }))
        << "given back";
    typeControlAlt(usY);
    EXPECT_TRUE(RealDesktop::waitFor([&] { return other.receivedKeyPress(); }));
    EXPECT_TRUE(presses.fired.empty());
}

} // namespace

namespace {

TEST(X11LayoutSwitch, IsReadFromTheKeyboardsOptions) {
    RealDesktop desktop;
    ASSERT_TRUE(
        RealDesktop::run(QStringLiteral("setxkbmap"),
                         {QStringLiteral("-layout"), QStringLiteral("us,ru"),
                          QStringLiteral("-option"), QStringLiteral("grp:alt_shift_toggle")}));
    // One combination: 0x0800 for option, which is Alt, plus 0x0200 for shift.
    EXPECT_EQ(Platform::hotKeys().layoutSwitchModifiers(), std::vector<quint32>{0x0A00});

    // An empty -option clears them.
    ASSERT_TRUE(RealDesktop::run(
        QStringLiteral("setxkbmap"),
        {QStringLiteral("-layout"), QStringLiteral("us"), QStringLiteral("-option"), QString()}));
    EXPECT_TRUE(Platform::hotKeys().layoutSwitchModifiers().empty());
}

} // namespace
