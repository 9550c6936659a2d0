#pragma once
// Which object has keyboard focus, for the system-wide "AXFocusedUIElement". AT-SPI has no such
// question, so focus events are followed as they come (they arrive through the GLib main loop Qt
// runs on), with a walk of the active window for when none came: GTK 4 sends none for the first
// focus of a window. Menus never take the place of the object they act on: a GTK 3 menu keeps its
// focus after its item was pressed.

#include "Platform/Linux/AtspiRef.h"

class AtspiFocus {
public:
    AtspiFocus();
    ~AtspiFocus();
    AtspiFocus(const AtspiFocus&) = delete;
    AtspiFocus& operator=(const AtspiFocus&) = delete;

    // The focused object of the active window; null when no window of another application on the
    // desktop is active or nothing in it has focus.
    AtspiRef focused();

private:
    static void onFocusChange(AtspiEvent* event, void* self);

    GObjectRef<AtspiEventListener> listener;
    AtspiRef latest; // the last object that took focus, or that a walk found
};
