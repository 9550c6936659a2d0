#include "Platform/KeyPositions.h"

#include <algorithm>
#include <array>

namespace KeyPositions {
namespace {

// The kernel's input codes are those of linux/input-event-codes.h.
constexpr quint32 kernelToXkb = 8;

struct Position {
    quint16 virtualKeyCode;
    quint16 kernelCode;
};

// clang-format off
constexpr std::array<Position, 99> positions{{
    // Letters.
    {0, 30}, {11, 48}, {8, 46}, {2, 32}, {14, 18}, {3, 33}, {5, 34}, {4, 35}, {34, 23}, {38, 36},
    {40, 37}, {37, 38}, {46, 50}, {45, 49}, {31, 24}, {35, 25}, {12, 16}, {15, 19}, {1, 31},
    {17, 20}, {32, 22}, {9, 47}, {13, 17}, {7, 45}, {16, 21}, {6, 44},
    // The digit row, 1 to 0, then - and =.
    {18, 2}, {19, 3}, {20, 4}, {21, 5}, {23, 6}, {22, 7}, {26, 8}, {28, 9}, {25, 10}, {29, 11},
    {27, 12}, {24, 13},
    // Punctuation: [ ] \ ; ' , . / and the grave accent.
    {33, 26}, {30, 27}, {42, 43}, {41, 39}, {39, 40}, {43, 51}, {47, 52}, {44, 53}, {50, 41},
    // Return, Tab, Space, Delete (backspace), Escape.
    {36, 28}, {48, 15}, {49, 57}, {51, 14}, {53, 1},
    // Help (where Insert sits), Home, Page Up, forward delete, End, Page Down.
    {114, 110}, {115, 102}, {116, 104}, {117, 111}, {119, 107}, {121, 109},
    // Arrows: left, right, down, up.
    {123, 105}, {124, 106}, {125, 108}, {126, 103},
    // F1 to F12, then F13 to F20.
    {122, 59}, {120, 60}, {99, 61}, {118, 62}, {96, 63}, {97, 64}, {98, 65}, {100, 66},
    {101, 67}, {109, 68}, {103, 87}, {111, 88},
    {105, 183}, {107, 184}, {113, 185}, {106, 186}, {64, 187}, {79, 188}, {80, 189}, {90, 190},
    // The numeric pad: 0 to 9, then . * + / Enter - =.
    {82, 82}, {83, 79}, {84, 80}, {85, 81}, {86, 75}, {87, 76}, {88, 77}, {89, 71}, {91, 72},
    {92, 73}, {65, 83}, {67, 55}, {69, 78}, {75, 98}, {76, 96}, {78, 74}, {81, 117},
}};
// clang-format on

} // namespace

std::optional<quint16> virtualKeyCodeAt(quint32 xkbKeycode) {
    const auto found = std::find_if(positions.begin(), positions.end(), [&](const Position& p) {
        return p.kernelCode + kernelToXkb == xkbKeycode;
    });
    if (found == positions.end())
        return std::nullopt;
    return found->virtualKeyCode;
}

std::optional<quint32> xkbKeycodeOf(quint16 virtualKeyCode) {
    const auto found = std::find_if(positions.begin(), positions.end(), [&](const Position& p) {
        return p.virtualKeyCode == virtualKeyCode;
    });
    if (found == positions.end())
        return std::nullopt;
    return found->kernelCode + kernelToXkb;
}

} // namespace KeyPositions
