#include "Platform/Wayland/VirtualKeyboard.h"

#include "Core/KeyCodes.h"
#include "Platform/KeyPositions.h"

#include "virtual-keyboard-unstable-v1-client-protocol.h"

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <QElapsedTimer>

#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>

namespace {

// XKB's real modifiers, by their fixed index: what each modifier flag reads as on Linux.
struct Modifier {
    quint64 flag;
    quint32 index;
};
constexpr std::array<Modifier, 4> modifiers{{{ModifierFlag::shift, 0},
                                             {ModifierFlag::command, 2},   // Control
                                             {ModifierFlag::option, 3},    // Mod1, Alt
                                             {ModifierFlag::control, 6}}}; // Mod4, Super

quint32 depressedMask(quint64 flags) {
    quint32 mask = 0;
    for (const Modifier& modifier : modifiers)
        if (flags & modifier.flag)
            mask |= 1u << modifier.index;
    return mask;
}

// Milliseconds of a clock of the keyboard's own, as key events carry them.
quint32 timestamp() {
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return quint32(clock.elapsed());
}

} // namespace

struct VirtualKeyboard::Listeners {
    static void global(void* data, wl_registry* registry, uint32_t name, const char* interface,
                       uint32_t) {
        static_cast<VirtualKeyboard*>(data)->announced(registry, name, interface);
    }
    static void globalRemoved(void*, wl_registry*, uint32_t) {}

    static constexpr wl_registry_listener registry{&global, &globalRemoved};
};

QByteArray VirtualKeyboard::keymap() {
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!context)
        return {};
    const xkb_rule_names us = {"evdev", "pc105", "us", "", ""};
    xkb_keymap* compiled = xkb_keymap_new_from_names(context, &us, XKB_KEYMAP_COMPILE_NO_FLAGS);
    char* text = compiled ? xkb_keymap_get_as_string(compiled, XKB_KEYMAP_FORMAT_TEXT_V1) : nullptr;
    QByteArray result(text);
    std::free(text);
    xkb_keymap_unref(compiled);
    xkb_context_unref(context);
    return result;
}

std::unique_ptr<VirtualKeyboard> VirtualKeyboard::connect() {
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return nullptr;
    std::unique_ptr<VirtualKeyboard> keyboard(new VirtualKeyboard(display));
    wl_display_roundtrip(display);
    if (!keyboard->manager || !keyboard->seat)
        return nullptr;

    const QByteArray text = keymap();
    if (text.isEmpty())
        return nullptr;
    const int fd = memfd_create("quillet-keymap", MFD_CLOEXEC);
    // The size handed over counts the terminating zero.
    const auto size = size_t(text.size()) + 1;
    const bool written = fd >= 0 && ::write(fd, text.constData(), size) == ssize_t(size);
    if (!written) {
        if (fd >= 0)
            ::close(fd);
        return nullptr;
    }
    keyboard->keyboard =
        zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(keyboard->manager, keyboard->seat);
    zwp_virtual_keyboard_v1_keymap(keyboard->keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                   quint32(size));
    ::close(fd);
    // A compositor that refuses the keyboard or its keymap ends the connection here.
    if (wl_display_roundtrip(display) < 0)
        return nullptr;
    return keyboard;
}

VirtualKeyboard::VirtualKeyboard(wl_display* display) : display(display) {
    registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &Listeners::registry, this);
}

VirtualKeyboard::~VirtualKeyboard() {
    if (keyboard)
        zwp_virtual_keyboard_v1_destroy(keyboard);
    if (manager)
        zwp_virtual_keyboard_manager_v1_destroy(manager);
    if (seat)
        wl_seat_destroy(seat);
    if (registry)
        wl_registry_destroy(registry);
    wl_display_disconnect(display);
}

void VirtualKeyboard::announced(wl_registry* registry, quint32 name, const char* interface) {
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !seat)
        seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0)
        manager = static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
}

void VirtualKeyboard::press(quint16 keyCode, bool keyDown, quint64 flags) {
    const auto code = KeyPositions::xkbKeycodeOf(keyCode);
    if (!types(keyCode) || !code)
        return;
    // Wayland sends the kernel's code, XKB's less 8.
    const quint32 kernelCode = *code - 8;
    if (keyDown) {
        zwp_virtual_keyboard_v1_modifiers(keyboard, depressedMask(flags), 0, 0, 0);
        zwp_virtual_keyboard_v1_key(keyboard, timestamp(), kernelCode,
                                    WL_KEYBOARD_KEY_STATE_PRESSED);
    } else {
        zwp_virtual_keyboard_v1_key(keyboard, timestamp(), kernelCode,
                                    WL_KEYBOARD_KEY_STATE_RELEASED);
        zwp_virtual_keyboard_v1_modifiers(keyboard, 0, 0, 0, 0);
    }
    // Also reads what the compositor sent meanwhile, which nothing else reads on this connection.
    wl_display_roundtrip(display);
}

// The protocol's interface tables, generated by wayland-scanner, in this one translation unit; the
// header declared them already, without the hidden visibility the generated code asks for.
#pragma GCC diagnostic ignored "-Wattributes"
#include "virtual-keyboard-unstable-v1-protocol.c"
