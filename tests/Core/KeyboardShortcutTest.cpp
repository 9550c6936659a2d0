#include "Core/KeyboardShortcut.h"
#include "Platform/SyntheticInput.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// Every named key, special keys and letters together: each code must give exactly this name.
const std::vector<std::pair<quint32, QString>> namedKeys{
    {49, "Space"},   {36, "\u21A9"},  {48, "\u21E5"},  {51, "\u232B"},  {117, "\u2326"},
    {53, "\u238B"},  {114, "Insert"}, {115, "\u2196"}, {119, "\u2198"}, {116, "\u21DE"},
    {121, "\u21DF"}, {123, "\u2190"}, {124, "\u2192"}, {126, "\u2191"}, {125, "\u2193"},
    {122, "F1"},     {120, "F2"},     {99, "F3"},      {118, "F4"},     {96, "F5"},
    {97, "F6"},      {98, "F7"},      {100, "F8"},     {101, "F9"},     {109, "F10"},
    {103, "F11"},    {111, "F12"},    {0, "A"},        {11, "B"},       {8, "C"},
    {2, "D"},        {14, "E"},       {3, "F"},        {5, "G"},        {4, "H"},
    {34, "I"},       {38, "J"},       {40, "K"},       {37, "L"},       {46, "M"},
    {45, "N"},       {31, "O"},       {35, "P"},       {12, "Q"},       {15, "R"},
    {1, "S"},        {17, "T"},       {32, "U"},       {9, "V"},        {13, "W"},
    {7, "X"},        {16, "Y"},       {6, "Z"},        {29, "0"},       {18, "1"},
    {19, "2"},       {20, "3"},       {21, "4"},       {23, "5"},       {22, "6"},
    {26, "7"},       {28, "8"},       {25, "9"},       {27, "-"},       {24, "="},
    {33, "["},       {30, "]"},       {42, "\\"},      {41, ";"},       {39, "'"},
    {43, ","},       {47, "."},       {44, "/"},       {50, "`"},
};

TEST(KeyboardShortcut, NamesEveryKeyOfBothTablesAndFallsBackToTheCode) {
    for (const auto& [code, name] : namedKeys)
        EXPECT_EQ(KeyboardShortcut::keyName(code), name) << "key code " << code;
    EXPECT_EQ(KeyboardShortcut::keyName(10), "Key 10");
    EXPECT_EQ(KeyboardShortcut::keyName(82), "Key 82") << "numeric-pad 0 has no name";
    EXPECT_EQ(KeyboardShortcut::keyName(4294967295u), "Key 4294967295");
}

TEST(KeyboardShortcut, DisplaysModifiersInTheFixedOrderBeforeTheKey) {
    using K = KeyboardShortcut;
    const std::vector<std::pair<KeyboardShortcut, QString>> cases{
        {{35, K::cmdKey | K::optionKey}, "\u2325\u2318P"},
        {{35, K::cmdKey | K::shiftKey | K::optionKey}, "\u2325\u21E7\u2318P"},
        {{49, K::controlKey}, "\u2303Space"},
        {{0, K::cmdKey | K::shiftKey | K::optionKey | K::controlKey}, "\u2303\u2325\u21E7\u2318A"},
        {{35, 0}, "P"},
        {{10, K::cmdKey}, "\u2318Key 10"},
        {{35, 0x0001 | 0x0400}, "P"},
    };
    for (const auto& [shortcut, display] : cases)
        EXPECT_EQ(shortcut.displayString(), display) << display.toStdString();
}

TEST(KeyboardShortcut, WritesTheDesktopsWordsInTheFixedOrderJoinedByPlus) {
    using K = KeyboardShortcut;
    const std::vector<std::pair<KeyboardShortcut, QString>> cases{
        {{35, K::cmdKey | K::optionKey}, "Ctrl+Alt+P"},
        {{35, K::cmdKey | K::shiftKey | K::optionKey}, "Ctrl+Alt+Shift+P"},
        {{49, K::cmdKey}, "Ctrl+Space"},
        {{0, K::controlKey | K::shiftKey | K::optionKey | K::cmdKey}, "Ctrl+Alt+Shift+Super+A"},
        {{36, K::controlKey}, "Super+\u21A9"},
        {{35, 0}, "P"},
        {{10, K::optionKey | 0x0001}, "Alt+Key 10"},
    };
    for (const auto& [shortcut, words] : cases)
        EXPECT_EQ(shortcut.desktopDisplayString(), words) << words.toStdString();
}

TEST(KeyboardShortcut, ConvertsEventFlagsToHotKeyBitsIgnoringTheRest) {
    using K = KeyboardShortcut;
    namespace F = ModifierFlag;
    constexpr quint64 numericPad = 0x200000, help = 0x400000, function = 0x800000;
    const std::vector<std::pair<quint64, quint32>> cases{
        {0, 0},
        {F::command, K::cmdKey},
        {F::option, K::optionKey},
        {F::control, K::controlKey},
        {F::shift, K::shiftKey},
        {F::command | F::shift | F::option, 0x0B00},
        {F::command | F::option | F::capsLock | function, 0x0900},
        {F::capsLock | numericPad | help | function | 0xFFFF, 0},
    };
    for (const auto& [flags, bits] : cases)
        EXPECT_EQ(K::carbonModifiersFrom(flags), bits) << std::hex << flags;
}

} // namespace
