#pragma once
// A keyboard of Quillet's own on a wlroots compositor (zwp_virtual_keyboard_v1, which sway
// offers): the compositor delivers its keys to the focused window as it does a real keyboard's.
// Its keymap is the US one, which holds the keys Quillet types where their places say (a keymap of
// those keys alone lacks the modifier mappings GTK's menu shortcuts match by). It is handed over
// once, when the keyboard is made: a keymap sent again before each key reaches clients after the
// key, which they then read with the wrong one.

#include "Platform/Wayland/WaylandKeyboard.h"

#include <QByteArray>

#include <memory>

struct wl_display;
struct wl_registry;
struct wl_seat;
struct zwp_virtual_keyboard_manager_v1;
struct zwp_virtual_keyboard_v1;

class VirtualKeyboard final : public WaylandKeyboard {
public:
    // A keyboard on the compositor at WAYLAND_DISPLAY; null when it cannot be reached or takes no
    // virtual keyboard.
    static std::unique_ptr<VirtualKeyboard> connect();
    ~VirtualKeyboard() override;
    VirtualKeyboard(const VirtualKeyboard&) = delete;
    VirtualKeyboard& operator=(const VirtualKeyboard&) = delete;

    void press(quint16 keyCode, bool keyDown, quint64 flags) override;

    // The keymap, in XKB's text form; empty when the system's XKB data is missing.
    static QByteArray keymap();

private:
    struct Listeners;
    explicit VirtualKeyboard(wl_display* display);
    void announced(wl_registry* registry, quint32 name, const char* interface);

    wl_display* display;
    wl_registry* registry = nullptr;
    wl_seat* seat = nullptr;
    zwp_virtual_keyboard_manager_v1* manager = nullptr;
    zwp_virtual_keyboard_v1* keyboard = nullptr;
};
