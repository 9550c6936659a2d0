#include "Platform/Linux/Terminals.h"

#include <gtest/gtest.h>

namespace {

struct TerminalCase {
    const char* name;
    std::optional<QString> identifier;
    std::optional<Terminals::PasteKey> pasteKey;
};

class TerminalIdentity : public testing::TestWithParam<TerminalCase> {};

TEST_P(TerminalIdentity, GivesTheTerminalsPasteKey) {
    EXPECT_EQ(Terminals::pasteKey(GetParam().identifier), GetParam().pasteKey);
}

using Terminals::PasteKey;
INSTANTIATE_TEST_SUITE_P(
    , TerminalIdentity,
    testing::Values(TerminalCase{"XtermPastesPrimary", QStringLiteral("XTerm"),
                                 PasteKey::shiftInsertFromPrimary},
                    TerminalCase{"UrxvtPastesPrimary", QStringLiteral("URxvt"),
                                 PasteKey::shiftInsertFromPrimary},
                    TerminalCase{"GnomeTerminal", QStringLiteral("org.gnome.Terminal"),
                                 PasteKey::controlShiftV},
                    TerminalCase{"Konsole", QStringLiteral("org.kde.konsole"),
                                 PasteKey::controlShiftV},
                    TerminalCase{"Alacritty", QStringLiteral("Alacritty"), PasteKey::controlShiftV},
                    TerminalCase{"NamedAfterWhatItIs", QStringLiteral("some-new-terminal"),
                                 PasteKey::controlShiftV},
                    TerminalCase{"AnEditor", QStringLiteral("org.xfce.mousepad"), std::nullopt},
                    TerminalCase{"NoIdentity", std::nullopt, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
