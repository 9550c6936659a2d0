/*
 * Translates macOS virtual key codes into the keycodes of the X keyboard as it is mapped at the
 * moment of the call, and tells which modifier bits the modifier keys set. A virtual key leads
 * through a table to a symbol, the symbol is looked up in a fresh reading of the server's mapping,
 * and a fixed keycode stands in when no key types it. Modifier masks go one step further, from
 * keycode to the modifier that holds it. Nothing is cached between calls, so after a layout change
 * the caller has to ask again.
 */
#include "Platform/Linux/X11Keymap.h"

#include "Platform/Linux/X11Connection.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <memory>

namespace X11Keymap {
namespace {

struct Key {
    quint16 virtualKey;
    KeySym symbol;   // what the key types on a US layout
    quint8 physical; // its keycode on an evdev keyboard
};

// Every key a shortcut can name, in macOS virtual key codes.
constexpr std::array keys = {
    Key{0, XK_a, 38},
    Key{1, XK_s, 39},
    Key{2, XK_d, 40},
    Key{3, XK_f, 41},
    Key{4, XK_h, 43},
    Key{5, XK_g, 42},
    Key{6, XK_z, 52},
    Key{7, XK_x, 53},
    Key{8, XK_c, 54},
    Key{9, XK_v, 55},
    Key{10, XK_less, 94},
    Key{11, XK_b, 56},
    Key{12, XK_q, 24},
    Key{13, XK_w, 25},
    Key{14, XK_e, 26},
    Key{15, XK_r, 27},
    Key{16, XK_y, 29},
    Key{17, XK_t, 28},
    Key{18, XK_1, 10},
    Key{19, XK_2, 11},
    Key{20, XK_3, 12},
    Key{21, XK_4, 13},
    Key{22, XK_6, 15},
    Key{23, XK_5, 14},
    Key{24, XK_equal, 21},
    Key{25, XK_9, 18},
    Key{26, XK_7, 16},
    Key{27, XK_minus, 20},
    Key{28, XK_8, 17},
    Key{29, XK_0, 19},
    Key{30, XK_bracketright, 35},
    Key{31, XK_o, 32},
    Key{32, XK_u, 30},
    Key{33, XK_bracketleft, 34},
    Key{34, XK_i, 31},
    Key{35, XK_p, 33},
    Key{36, XK_Return, 36},
    Key{37, XK_l, 46},
    Key{38, XK_j, 44},
    Key{39, XK_apostrophe, 48},
    Key{40, XK_k, 45},
    Key{41, XK_semicolon, 47},
    Key{42, XK_backslash, 51},
    Key{43, XK_comma, 59},
    Key{44, XK_slash, 61},
    Key{45, XK_n, 57},
    Key{46, XK_m, 58},
    Key{47, XK_period, 60},
    Key{48, XK_Tab, 23},
    Key{49, XK_space, 65},
    Key{50, XK_grave, 49},
    Key{51, XK_BackSpace, 22},
    Key{53, XK_Escape, 9},
    Key{96, XK_F5, 71},
    Key{97, XK_F6, 72},
    Key{98, XK_F7, 73},
    Key{99, XK_F3, 69},
    Key{100, XK_F8, 74},
    Key{101, XK_F9, 75},
    Key{103, XK_F11, 95},
    Key{105, XK_F13, 191},
    Key{107, XK_F14, 192},
    Key{109, XK_F10, 76},
    Key{111, XK_F12, 96},
    Key{113, XK_F15, 193},
    Key{114, XK_Insert, 118},
    Key{115, XK_Home, 110},
    Key{116, XK_Prior, 112},
    Key{117, XK_Delete, 119},
    Key{118, XK_F4, 70},
    Key{119, XK_End, 115},
    Key{120, XK_F2, 68},
    Key{121, XK_Next, 117},
    Key{122, XK_F1, 67},
    Key{123, XK_Left, 113},
    Key{124, XK_Right, 114},
    Key{125, XK_Down, 116},
    Key{126, XK_Up, 111},
};

// The server's keyboard mapping, read now: Xlib's own copy is refreshed only by events that Qt,
// which owns the event queue, never passes on to it.
class Mapping {
public:
    // Without a display this stays empty, and so does every lookup made through it.
    Mapping() {
        Display* connection = X11::display();
        if (!connection)
            return;
        XDisplayKeycodes(connection, &minimum, &maximum);
        // Both ends of the range count, hence the + 1: keycodes 8 to 255 make 248 rows of
        // perKeycode symbols each.
        symbols.reset(
            XGetKeyboardMapping(connection, KeyCode(minimum), maximum - minimum + 1, &perKeycode));
    }

    // The key that types `symbol` with the fewest modifiers, in any group.
    std::optional<quint8> find(KeySym symbol) const {
        if (!symbols)
            return std::nullopt;
        // Columns are the outer loop so that a key typing the symbol unshifted wins over a lower
        // keycode that needs Shift for it. Within one column the lowest keycode wins. With a
        // minimum of 8 and 7 symbols per key, column 0 of keycode 38 is at index 210.
        for (int column = 0; column < perKeycode; ++column)
            for (int keycode = minimum; keycode <= maximum; ++keycode)
                if (symbols.get()[(keycode - minimum) * perKeycode + column] == symbol)
                    return quint8(keycode);
        return std::nullopt;
    }

private:
    // Xlib allocated the array, so it has to go back through XFree rather than delete.
    struct Free {
        void operator()(KeySym* data) const { XFree(data); }
    };
    int minimum = 0;
    int maximum = 0;
    int perKeycode = 0;
    std::unique_ptr<KeySym, Free> symbols;
};

// The server's modifier mapping: the keycodes of each of the eight modifiers.
std::array<std::vector<quint8>, 8> modifierMapping() {
    std::array<std::vector<quint8>, 8> mapping;
    Display* connection = X11::display();
    XModifierKeymap* map = connection ? XGetModifierMapping(connection) : nullptr;
    if (!map)
        return mapping;
    // The map is one flat array with max_keypermod slots per modifier: with 4 slots, modifier 3
    // has entries 12 to 15. A zero marks an unused slot and is skipped.
    for (int modifier = 0; modifier < 8; ++modifier)
        for (int slot = 0; slot < map->max_keypermod; ++slot)
            if (const KeyCode keycode = map->modifiermap[modifier * map->max_keypermod + slot])
                mapping[size_t(modifier)].push_back(keycode);
    XFreeModifiermap(map);
    return mapping;
}

// The mask of the modifier that one of `keycodes` sets; `fallback` when none is mapped.
unsigned int maskHolding(std::initializer_list<std::optional<quint8>> keycodes,
                         unsigned int fallback) {
    const auto mapping = modifierMapping();
    // The lowest modifier holding any of the keycodes wins, whatever their order in the list.
    // Keycode 64 found under modifier 3 gives 1 << 3, which is Mod1Mask.
    for (size_t modifier = 0; modifier < mapping.size(); ++modifier)
        for (const auto& keycode : keycodes)
            if (keycode && std::find(mapping[modifier].begin(), mapping[modifier].end(),
                                     *keycode) != mapping[modifier].end())
                return 1u << modifier;
    return fallback;
}

// On a layout with no Latin letters in any group, XK_a is not found and the A key's place, 38, is
// used.
quint8 keycodeFor(const Mapping& mapping, KeySym symbol, quint8 physical) {
    return mapping.find(symbol).value_or(physical);
}

} // namespace

std::optional<quint8> keycode(quint16 virtualKey) {
    // The mapping is fetched only once the code is found in the table, so an unknown one, such as
    // 52, costs no round trip.
    for (const Key& key : keys)
        if (key.virtualKey == virtualKey)
            return keycodeFor(Mapping(), key.symbol, key.physical);
    return std::nullopt;
}

Masks masks() {
    // One reading serves all the symbol lookups, but each maskHolding call fetches the modifier
    // mapping anew. The values below are matched to the fields of Masks by position.
    const Mapping mapping;
    return Masks{
        ShiftMask,
        ControlMask,
        maskHolding({mapping.find(XK_Alt_L), mapping.find(XK_Alt_R), mapping.find(XK_Meta_L)},
                    Mod1Mask),
        maskHolding({mapping.find(XK_Super_L), mapping.find(XK_Super_R)}, Mod4Mask),
        maskHolding({mapping.find(XK_Num_Lock)}, Mod2Mask),
    };
}

ModifierKeys modifierKeys() {
    const Mapping mapping;
    return ModifierKeys{
        keycodeFor(mapping, XK_Shift_L, 50),
        keycodeFor(mapping, XK_Control_L, 37),
        keycodeFor(mapping, XK_Alt_L, 64),
        keycodeFor(mapping, XK_Super_L, 133),
    };
}

// Expects exactly one modifier bit: 4 gives the keys of modifier 2, while 5, zero or a modifier
// without keys gives an empty list.
std::vector<quint8> keycodesOf(unsigned int mask) {
    const auto mapping = modifierMapping();
    for (size_t modifier = 0; modifier < mapping.size(); ++modifier)
        if (mask == 1u << modifier)
            return mapping[modifier];
    return {};
}

} // namespace X11Keymap
