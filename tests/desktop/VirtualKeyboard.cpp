// One virtual keyboard for a whole test session on a Wayland compositor: headless sway gives no
// window the keyboard focus until a keyboard exists, and a keyboard made afresh for every key
// press (with a keymap of its own each time) loses key codes. It holds a full US keymap, prints
// "ready" once the compositor has it, and then presses what each line of standard input names:
// space-separated combinations such as "ctrl+a Return" (modifiers ctrl, shift, alt, super, then
// an XKB keysym name). It ends when its input ends. Under KWin, which has no virtual keyboard
// protocol, the keys go through its fake input (allowed with KWIN_WAYLAND_NO_PERMISSION_CHECKS=1)
// onto KWin's own keyboard, whose layout is US too; the desktop's global shortcuts see them as the
// user's.

#include "fake-input-client-protocol.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Globals {
    wl_seat* seat = nullptr;
    zwp_virtual_keyboard_manager_v1* manager = nullptr;
    org_kde_kwin_fake_input* fakeInput = nullptr;
};

// KWin's fake input sends keys with their evdev codes from version 4 on.
constexpr uint32_t fakeInputKeysVersion = 4;

void announced(void* data, wl_registry* registry, uint32_t name, const char* interface,
               uint32_t version) {
    auto* globals = static_cast<Globals*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !globals->seat)
        globals->seat =
            static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0)
        globals->manager = static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
    else if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 &&
             version >= fakeInputKeysVersion)
        globals->fakeInput = static_cast<org_kde_kwin_fake_input*>(wl_registry_bind(
            registry, name, &org_kde_kwin_fake_input_interface, fakeInputKeysVersion));
}

void removed(void*, wl_registry*, uint32_t) {}

const wl_registry_listener registryListener = {&announced, &removed};

struct Key {
    uint32_t code; // the evdev code, as Wayland sends it
    bool shifted;  // the keysym is on the shifted level
};

std::optional<Key> keyOf(xkb_keymap* keymap, xkb_keysym_t wanted) {
    for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap);
         code <= xkb_keymap_max_keycode(keymap); ++code)
        for (xkb_level_index_t level = 0; level < 2; ++level) {
            const xkb_keysym_t* symbols = nullptr;
            const int count = xkb_keymap_key_get_syms_by_level(keymap, code, 0, level, &symbols);
            for (int i = 0; i < count; ++i)
                if (symbols[i] == wanted)
                    return Key{code - 8, level == 1};
        }
    return std::nullopt;
}

// The modifiers a combination may name, with the evdev code of their left key, which fake input
// presses as a key of its own (it takes no modifier state).
struct Modifier {
    const char* word;
    const char* xkbName;
    uint32_t code;
};
constexpr Modifier modifierKeys[] = {
    {"ctrl", XKB_MOD_NAME_CTRL, 29},
    {"shift", XKB_MOD_NAME_SHIFT, 42},
    {"alt", XKB_MOD_NAME_ALT, 56},
    {"super", XKB_MOD_NAME_LOGO, 125},
};

const Modifier* modifierNamed(const std::string& word) {
    for (const Modifier& modifier : modifierKeys)
        if (word == modifier.word)
            return &modifier;
    return nullptr;
}

class Keyboard {
public:
    // Through `keyboard` where the compositor made one, else through `fakeInput`.
    Keyboard(wl_display* display, zwp_virtual_keyboard_v1* keyboard,
             org_kde_kwin_fake_input* fakeInput, xkb_keymap* keymap)
        : display(display), keyboard(keyboard), fakeInput(fakeInput), keymap(keymap) {}

    // Presses and lets go one combination; false when it names an unknown key.
    bool press(const std::string& combination) {
        std::vector<const Modifier*> held;
        std::string rest = combination;
        for (std::size_t plus;
             (plus = rest.find('+')) != std::string::npos && plus + 1 < rest.size();
             rest = rest.substr(plus + 1)) {
            const Modifier* modifier = modifierNamed(rest.substr(0, plus));
            if (!modifier)
                return false;
            held.push_back(modifier);
        }
        const xkb_keysym_t symbol = xkb_keysym_from_name(rest.c_str(), XKB_KEYSYM_NO_FLAGS);
        const std::optional<Key> key = symbol ? keyOf(keymap, symbol) : std::nullopt;
        if (!key)
            return false;
        if (key->shifted)
            held.push_back(modifierNamed("shift"));
        if (keyboard) {
            uint32_t mods = 0;
            for (const Modifier* modifier : held)
                mods |= 1u << xkb_keymap_mod_get_index(keymap, modifier->xkbName);
            zwp_virtual_keyboard_v1_modifiers(keyboard, mods, 0, 0, 0);
            zwp_virtual_keyboard_v1_key(keyboard, ++time, key->code, WL_KEYBOARD_KEY_STATE_PRESSED);
            zwp_virtual_keyboard_v1_key(keyboard, ++time, key->code,
                                        WL_KEYBOARD_KEY_STATE_RELEASED);
            zwp_virtual_keyboard_v1_modifiers(keyboard, 0, 0, 0, 0);
        } else {
            for (const Modifier* modifier : held)
                org_kde_kwin_fake_input_keyboard_key(fakeInput, modifier->code,
                                                     WL_KEYBOARD_KEY_STATE_PRESSED);
            org_kde_kwin_fake_input_keyboard_key(fakeInput, key->code,
                                                 WL_KEYBOARD_KEY_STATE_PRESSED);
            org_kde_kwin_fake_input_keyboard_key(fakeInput, key->code,
                                                 WL_KEYBOARD_KEY_STATE_RELEASED);
            for (auto modifier = held.rbegin(); modifier != held.rend(); ++modifier)
                org_kde_kwin_fake_input_keyboard_key(fakeInput, (*modifier)->code,
                                                     WL_KEYBOARD_KEY_STATE_RELEASED);
        }
        return wl_display_roundtrip(display) >= 0;
    }

private:
    wl_display* display;
    zwp_virtual_keyboard_v1* keyboard;
    org_kde_kwin_fake_input* fakeInput;
    xkb_keymap* keymap;
    uint32_t time = 0;
};

} // namespace

int main() {
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "virtual-keyboard: no Wayland display\n");
        return 1;
    }
    Globals globals;
    wl_registry_add_listener(wl_display_get_registry(display), &registryListener, &globals);
    wl_display_roundtrip(display);
    if ((!globals.seat || !globals.manager) && !globals.fakeInput) {
        std::fprintf(stderr, "virtual-keyboard: the compositor offers no virtual keyboard\n");
        return 1;
    }

    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    const xkb_rule_names us = {"evdev", "pc105", "us", "", ""};
    xkb_keymap* keymap = xkb_keymap_new_from_names(context, &us, XKB_KEYMAP_COMPILE_NO_FLAGS);
    char* text = keymap ? xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1) : nullptr;
    if (!text) {
        std::fprintf(stderr, "virtual-keyboard: no US keymap\n");
        return 1;
    }
    const std::size_t size = std::strlen(text) + 1;
    const int fd = memfd_create("keymap", MFD_CLOEXEC);
    if (fd < 0 || write(fd, text, size) != ssize_t(size)) {
        std::fprintf(stderr, "virtual-keyboard: cannot hand over the keymap\n");
        return 1;
    }
    zwp_virtual_keyboard_v1* virtualKeyboard = nullptr;
    if (globals.manager) {
        virtualKeyboard =
            zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(globals.manager, globals.seat);
        zwp_virtual_keyboard_v1_keymap(virtualKeyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                       uint32_t(size));
    } else {
        org_kde_kwin_fake_input_authenticate(globals.fakeInput, "Quillet tests",
                                             "presses keys on the test desktop");
    }
    if (wl_display_roundtrip(display) < 0) {
        std::fprintf(stderr, "virtual-keyboard: the compositor refused the keyboard\n");
        return 1;
    }
    std::puts("ready");
    std::fflush(stdout);

    Keyboard keyboard(display, virtualKeyboard, globals.fakeInput, keymap);
    for (std::string line; std::getline(std::cin, line);) {
        std::istringstream combinations(line);
        for (std::string combination; combinations >> combination;)
            if (!keyboard.press(combination))
                std::fprintf(stderr, "virtual-keyboard: cannot press '%s'\n", combination.c_str());
    }
    if (virtualKeyboard)
        zwp_virtual_keyboard_v1_destroy(virtualKeyboard);
    if (globals.fakeInput)
        org_kde_kwin_fake_input_destroy(globals.fakeInput);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    close(fd);
    std::free(text);
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
    return 0;
}

// The protocol's interface tables, generated by wayland-scanner, in this one translation unit; the
// header declared them already, without the hidden visibility the generated code asks for.
#pragma GCC diagnostic ignored "-Wattributes"
#include "fake-input-protocol.c"
#include "virtual-keyboard-unstable-v1-protocol.c"
