#pragma once
// A way to press keys in a Wayland session, which a compositor offers only through interfaces of
// its own: the keys Quillet types, pressed with exactly the modifiers asked for, and the user's
// consent where the desktop asks for it.

#include "Core/KeyCodes.h"
#include "Platform/SyntheticInput.h"

#include <QtGlobal>

#include <array>
#include <functional>

class WaylandKeyboard {
public:
    // The keys Quillet types: Ctrl+C and Ctrl+V, with the XKB symbol each is known by.
    struct TypedKey {
        quint16 keyCode;
        const char* name;
        quint32 keysym;
    };
    static constexpr std::array<TypedKey, 2> typedKeys{
        {{VirtualKey::c, "c", 0x63}, {VirtualKey::v, "v", 0x76}}};
    static bool types(quint16 keyCode);

    virtual ~WaylandKeyboard() = default;

    // Whether keys can be pressed through it at all (the portal may turn out not to be there).
    virtual bool available() const { return true; }
    // Presses (or lets go) the key of `keyCode`, one of typedKeys, with exactly the modifiers of
    // `flags` held.
    virtual void press(quint16 keyCode, bool keyDown, quint64 flags) = 0;
    // As SyntheticInput's: granted where the desktop asks nothing.
    virtual KeystrokePermission permission() { return KeystrokePermission::granted; }
    virtual void requestPermission(const QString& restoreToken,
                                   SyntheticInput::PermissionAnswer answered) {
        answered(true, restoreToken);
    }
};
