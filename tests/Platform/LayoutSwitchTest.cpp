/*
 * Checks which modifier combinations are read out of a comma-separated string of XKB options,
 * where only some entries concern switching the layout.
 */
#include "Platform/Linux/LayoutSwitch.h"

#include "Core/KeyboardShortcut.h"

#include <gtest/gtest.h>

namespace {

using K = KeyboardShortcut;

struct OptionsCase {
    const char* name;
    QString options;
    std::vector<quint32> modifiers;
};

class LayoutSwitchOptions : public testing::TestWithParam<OptionsCase> {};

TEST_P(LayoutSwitchOptions, GiveTheModifierCombinationsThatSwitchTheGroup) {
    // Vectors compare by order and length, so a repeated combination fails: in
    // TwoCombinationsOnce, three options give two entries, the left-hand Alt+Shift merging into
    // the first, and Ctrl+Alt stays second.
    EXPECT_EQ(LayoutSwitch::modifiersOf(GetParam().options), GetParam().modifiers);
}

INSTANTIATE_TEST_SUITE_P(
    , LayoutSwitchOptions,
    testing::Values(
        OptionsCase{"AltShift", "grp:alt_shift_toggle", {K::optionKey | K::shiftKey}},
        OptionsCase{"AmongOthers",
                    "ctrl:nocaps, grp:ctrl_shift_toggle,compose:ralt",
                    {K::cmdKey | K::shiftKey}},
        OptionsCase{"OneSideCountsAsEither", "grp:lctrl_lalt_toggle", {K::cmdKey | K::optionKey}},
        OptionsCase{"TwoCombinationsOnce",
                    "grp:alt_shift_toggle,grp:lalt_lshift_toggle,grp:ctrl_alt_toggle",
                    {K::optionKey | K::shiftKey, K::cmdKey | K::optionKey}},
        OptionsCase{"AKeyThatIsNoModifier", "grp:win_space_toggle,grp:caps_toggle", {}},
        OptionsCase{"None", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
