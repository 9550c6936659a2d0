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
// Focus changes kept until the next capture looks at them; only the last few can matter.
constexpr std::size_t rememberedFocusChanges = 16;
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
    settle();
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
    if (!window) {
        latest = nullptr;
        arrived.clear();
    }
    return window;
}

void AtspiFocus::settle() {
    if (arrived.empty())
        return;
    // Only the last application to take focus is asked; what came before it is past, and an
    // application left hung would make every question wait.
    const qint64 last = AtspiDesktop::processIdOf(arrived.back().get());
    for (AtspiRef& object : arrived) {
        // A menu keeps focus after its item was pressed; LibreOffice focuses its root pane once a
        // grab of the keyboard (the hot key's) has ended, while keys still go to the document.
        if (AtspiDesktop::processIdOf(object.get()) != last || AtspiDesktop::isMenu(object.get()) ||
            (latest && !hasState(latest.get(), ATSPI_STATE_DEFUNCT) &&
             AtspiDesktop::isWindowAround(object.get(), latest.get())))
            continue;
        latest = std::move(object);
    }
    arrived.clear();
}

bool AtspiFocus::startingInFront() const {
    // Only the bus is asked here, never the application, which may not answer yet.
    AtspiAccessible* last = arrived.empty() ? latest.get() : arrived.back().get();
    const qint64 processId = last ? AtspiDesktop::processIdOf(last) : 0;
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
    // Only the bus is asked here, never the application: it may be waiting for us (to serve the
    // clipboard it pastes), and each question would stall both until it timed out.
    if (event->detail1 != 1 || !event->source || AtspiDesktop::isOwnProcess(event->source))
        return;
    auto* focus = static_cast<AtspiFocus*>(self);
    if (focus->arrived.size() >= rememberedFocusChanges)
        focus->arrived.pop_front();
    focus->arrived.push_back(retain(event->source));
    focus->noteFocusOf(AtspiDesktop::processIdOf(event->source));
}
