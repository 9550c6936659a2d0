#include "Platform/Linux/AtspiFocus.h"

#include "Platform/Linux/AtspiDesktop.h"
#include "Platform/MainQueue.h"
#include "Platform/Platform.h"
#include "Platform/Workspace.h"

namespace {
constexpr const char* focusEvent = "object:state-changed:focused";
constexpr double joinPollStep = 0.02;
// Processes come and go; past this many the oldest knowledge is dropped (at worst one more wait).
constexpr qsizetype rememberedProcesses = 256;
} // namespace

AtspiFocus::AtspiFocus(double joinPatience)
    : joinPatience(joinPatience),
      listener(adopt(atspi_event_listener_new(&onFocusChange, this, nullptr))) {
    AtspiError error;
    atspi_event_listener_register(listener.get(), focusEvent, error.slot());
}

AtspiFocus::~AtspiFocus() {
    AtspiError error;
    atspi_event_listener_deregister(listener.get(), focusEvent, error.slot());
}

AtspiRef AtspiFocus::focused() {
    const AtspiRef window = activeWindow();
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

AtspiRef AtspiFocus::activeWindow() {
    AtspiRef window = AtspiDesktop::activeWindow();
    if (window || !startingInFront())
        return window;
    MainQueue& queue = Platform::mainQueue();
    const double deadline = startedAt + joinPatience;
    while (!window && queue.now() < deadline) {
        queue.runSlice(joinPollStep);
        window = AtspiDesktop::activeWindow();
    }
    // Nothing of an application that never joined counts as focused until it takes focus anew.
    if (!window)
        latest = nullptr;
    return window;
}

bool AtspiFocus::startingInFront() const {
    // Only the bus is asked here, never the application, which may not answer yet.
    const qint64 processId = latest ? AtspiDesktop::processIdOf(latest.get()) : 0;
    const ApplicationHandle frontmost = Platform::workspace().frontmostApplication();
    return processId > 0 && processId == startingProcess &&
           Platform::mainQueue().now() < startedAt + joinPatience && frontmost &&
           frontmost->processId() == processId;
}

void AtspiFocus::noteFocusOf(qint64 processId) {
    if (focusedBefore.contains(processId))
        return;
    if (focusedBefore.size() >= rememberedProcesses)
        focusedBefore.clear();
    focusedBefore.insert(processId);
    startingProcess = processId;
    startedAt = Platform::mainQueue().now();
}

void AtspiFocus::onFocusChange(AtspiEvent* event, void* self) {
    std::unique_ptr<AtspiEvent, void (*)(AtspiEvent*)> owned(
        event, [](AtspiEvent* taken) { g_boxed_free(ATSPI_TYPE_EVENT, taken); });
    // The process is asked of the bus, not of the object, so it is safe to ask first.
    if (event->detail1 != 1 || !event->source || AtspiDesktop::isOwnProcess(event->source) ||
        AtspiDesktop::isMenu(event->source))
        return;
    auto* focus = static_cast<AtspiFocus*>(self);
    // LibreOffice focuses its root pane once a grab of the keyboard (the hot key's) has ended,
    // while keys still go to the document in it.
    if (focus->latest && !hasState(focus->latest.get(), ATSPI_STATE_DEFUNCT) &&
        AtspiDesktop::isWindowAround(event->source, focus->latest.get()))
        return;
    focus->latest = retain(event->source);
    focus->noteFocusOf(AtspiDesktop::processIdOf(event->source));
}
