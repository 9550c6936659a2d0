#include "Platform/Linux/AtspiFocus.h"

#include "Platform/Linux/AtspiDesktop.h"

namespace {
constexpr const char* focusEvent = "object:state-changed:focused";
}

AtspiFocus::AtspiFocus()
    : listener(adopt(atspi_event_listener_new(&onFocusChange, this, nullptr))) {
    AtspiError error;
    atspi_event_listener_register(listener.get(), focusEvent, error.slot());
}

AtspiFocus::~AtspiFocus() {
    AtspiError error;
    atspi_event_listener_deregister(listener.get(), focusEvent, error.slot());
}

AtspiRef AtspiFocus::focused() {
    const AtspiRef window = AtspiDesktop::activeWindow();
    if (!window)
        return nullptr;
    if (latest && !hasState(latest.get(), ATSPI_STATE_DEFUNCT) &&
        AtspiDesktop::processIdOf(latest.get()) == AtspiDesktop::processIdOf(window.get()))
        return retain(latest.get());
    AtspiRef found = AtspiDesktop::focusedIn(window.get());
    if (found)
        latest = retain(found.get());
    return found;
}

void AtspiFocus::onFocusChange(AtspiEvent* event, void* self) {
    std::unique_ptr<AtspiEvent, void (*)(AtspiEvent*)> owned(
        event, [](AtspiEvent* taken) { g_boxed_free(ATSPI_TYPE_EVENT, taken); });
    // The process is asked of the bus, not of the object, so it is safe to ask first.
    if (event->detail1 != 1 || !event->source || AtspiDesktop::isOwnProcess(event->source) ||
        AtspiDesktop::isMenu(event->source))
        return;
    static_cast<AtspiFocus*>(self)->latest = retain(event->source);
}
