#include "RealDesktop.h"

#include "Platform/Linux/X11Connection.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <functional>

namespace {

// A grab of Ctrl+Alt+P that the server refuses, since another client holds the combination. The
// request has no reply: its refusal comes only when something waits for the server.
class RefusedGrab : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(other.grabKey(p, ControlMask | Mod1Mask)); }

    void grab() const {
        XGrabKey(X11::display(), int(p), ControlMask | Mod1Mask, X11::rootWindow(), False,
                 GrabModeAsync, GrabModeAsync);
    }

    RealDesktop desktop;
    OtherClient other;
    const unsigned int p = Keyboard::keycode("p");
};

TEST_F(RefusedGrab, BelongsToNoTrapSetUpAfterIt) {
    grab();

    X11::ErrorTrap trap;
    EXPECT_FALSE(trap.failed());
}

// What is sent after the grab, inside the same trap.
struct Afterwards {
    const char* name;
    std::function<void()> send;
};

class RefusedGrabAndThen : public RefusedGrab, public testing::WithParamInterface<Afterwards> {};

TEST_P(RefusedGrabAndThen, IsCaughtByItsTrap) {
    X11::ErrorTrap trap;
    grab();
    GetParam().send();

    EXPECT_TRUE(trap.failed());
}

INSTANTIATE_TEST_SUITE_P(
    , RefusedGrabAndThen,
    testing::Values(Afterwards{"Nothing", [] {}},
                    // Answered after the refusal, which has been handled by then.
                    Afterwards{"ARequestWithAReply",
                               [] {
                                   ::Window focus;
                                   int revert;
                                   XGetInputFocus(X11::display(), &focus, &revert);
                               }},
                    // Which sets up a trap of its own.
                    Afterwards{"APropertyRead",
                               [] {
                                   (void)X11::longs(X11::rootWindow(),
                                                    X11::atom("_NET_ACTIVE_WINDOW"));
                               }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
