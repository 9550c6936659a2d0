/*
 * Checks, from a table of application identities, which names count as terminals.
 */
#include "Platform/Linux/Terminals.h"

#include <gtest/gtest.h>

namespace {

struct TerminalCase {
    const char* name;
    // Takes several forms: a window class such as `XTerm`, a reverse-domain id such as
    // `org.kde.konsole`, or nothing at all.
    QString identity;
    bool terminal;
};

class TerminalName : public testing::TestWithParam<TerminalCase> {};

TEST_P(TerminalName, TellsATerminalFromAnythingElse) {
    EXPECT_EQ(Terminals::isTerminalName(GetParam().identity), GetParam().terminal);
}

// `XTerm` and `xterm` are both accepted, and `some-new-terminal` stands for programs recognised by
// the word in their name. An empty identity is not a terminal. The empty first argument leaves the
// test names without a prefix.
INSTANTIATE_TEST_SUITE_P(
    , TerminalName,
    testing::Values(TerminalCase{"Xterm", QStringLiteral("XTerm"), true},
                    TerminalCase{"XtermInstance", QStringLiteral("xterm"), true},
                    TerminalCase{"Urxvt", QStringLiteral("URxvt"), true},
                    TerminalCase{"GnomeTerminal", QStringLiteral("org.gnome.Terminal"), true},
                    TerminalCase{"Konsole", QStringLiteral("org.kde.konsole"), true},
                    TerminalCase{"Alacritty", QStringLiteral("Alacritty"), true},
                    TerminalCase{"NamedAfterWhatItIs", QStringLiteral("some-new-terminal"), true},
                    TerminalCase{"AnEditor", QStringLiteral("org.xfce.mousepad"), false},
                    TerminalCase{"Nothing", QString(), false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
