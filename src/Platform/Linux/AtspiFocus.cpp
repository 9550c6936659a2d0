#include "Platform/Linux/AtspiFocus.h"

#include "Platform/Linux/AtspiDesktop.h"
#include "Platform/Linux/AtspiPeer.h"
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

// Whether `object` has the focus, as its application tells now. libatspi's copy of the states is
// only as new as the events served so far, and clearing it upsets its later answers about the
// object's text, so the application is asked directly.
bool focusedNow(AtspiAccessible* object) {
    const std::optional<std::vector<quint32>> words = AtspiPeer::wordsOf(
        AtspiPeer::ask(object, AtspiPeer::call(object, "org.a11y.atspi.Accessible", "GetState")));
    // A set of states as bits, 32 to a word.
    const auto has = [&words](AtspiStateType state) {
        return words->size() > std::size_t(state / 32) &&
               ((*words)[state / 32] >> (state % 32)) & 1u;
    };
    return words && has(ATSPI_STATE_FOCUSED) && !has(ATSPI_STATE_DEFUNCT);
}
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
    const ApplicationHandle frontmost = Platform::workspace().frontmostApplication();
    // An application still joining the desktop answers nothing until it has: nothing is asked of
    // it before its window is there.
    if (!startingInFront(frontmost)) {
        settle();
        if (AtspiRef kept = keptIn(frontmost))
            return kept;
    }
    const AtspiRef window = activeWindow(frontmost);
    const qint64 windowProcess = window ? AtspiDesktop::processIdOf(window.get()) : 0;
    // A window can go on calling itself active after its application went to the back (Qt's do):
    // only one of the frontmost application counts, where the workspace can tell.
    if (!window ||
        (frontmost && frontmost->processId() > 0 && frontmost->processId() != windowProcess))
        return nullptr;
    settle();
    if (latest && latestProcess == windowProcess && !hasState(latest.get(), ATSPI_STATE_DEFUNCT))
        return retain(latest.get());
    AtspiRef found = AtspiDesktop::focusedIn(window.get());
    if (found)
        keep(retain(found.get()), windowProcess);
    return found;
}

AtspiRef AtspiFocus::keptIn(const ApplicationHandle& frontmost) {
    if (!latest || latestProcess <= 0 || !frontmost || frontmost->processId() != latestProcess ||
        !focusedNow(latest.get()))
        return nullptr;
    return retain(latest.get());
}

AtspiRef AtspiFocus::activeWindow(const ApplicationHandle& frontmost) {
    AtspiRef window = AtspiDesktop::activeWindow();
    if (!window && startingInFront(frontmost)) {
        MainQueue& queue = Platform::mainQueue();
        const double deadline = startedAt + joinPatience;
        while (!window && queue.now() < deadline) {
            queue.runSlice(joinPollStep);
            window = AtspiDesktop::activeWindow();
        }
        // Nothing of an application that never joined counts as focused until it takes focus
        // anew.
        if (!window) {
            keep(nullptr, 0);
            arrived.clear();
            lastFocusProcess = 0;
        }
    }
    // An application with a window on the desktop has joined it, and answers from now on.
    if (window && AtspiDesktop::processIdOf(window.get()) == startingProcess)
        startingProcess = 0;
    return window;
}

void AtspiFocus::settle() {
    if (arrived.empty())
        return;
    // Only the last application to take focus is asked; what came before it is past, and an
    // application left hung would make every question wait.
    for (AtspiRef& object : arrived) {
        // A menu keeps focus after its item was pressed; LibreOffice focuses its root pane once a
        // grab of the keyboard (the hot key's) has ended, while keys still go to the document.
        // The kept object taking focus again (a grab of the keyboard ends, its window comes back)
        // is neither, and libatspi hands out one object for each of an application's paths.
        const bool keptAgain = object.get() == latest.get();
        if (AtspiDesktop::processIdOf(object.get()) != lastFocusProcess ||
            (!keptAgain && (AtspiDesktop::isMenu(object.get()) ||
                            (latest && !hasState(latest.get(), ATSPI_STATE_DEFUNCT) &&
                             AtspiDesktop::isWindowAround(object.get(), latest.get())))))
            continue;
        keep(std::move(object), lastFocusProcess);
    }
    arrived.clear();
}

bool AtspiFocus::startingInFront(const ApplicationHandle& frontmost) const {
    // Only the bus is asked here, never the application, which may not answer yet.
    return lastFocusProcess > 0 && lastFocusProcess == startingProcess &&
           Platform::mainQueue().now() < startedAt + joinPatience && frontmost &&
           frontmost->processId() == lastFocusProcess;
}

void AtspiFocus::keep(AtspiRef object, qint64 processId) {
    latest = std::move(object);
    latestProcess = processId;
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
    focus->lastFocusProcess = AtspiDesktop::processIdOf(event->source);
    focus->noteFocusOf(focus->lastFocusProcess);
}
