#include "Platform/Linux/AtspiWorkspace.h"

#include "Platform/Linux/AtspiDesktop.h"
#include "Platform/Linux/DesktopSettings.h"
#include "Platform/Linux/Terminals.h"
#include "Platform/Linux/X11Application.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace {
constexpr const char* activateEvent = "window:activate";
constexpr const char* deactivateEvent = "window:deactivate";

// The name the application gave itself on the bus (GTK's program name, Qt's application name).
std::optional<QString> applicationNameOf(AtspiAccessible* frame) {
    AtspiError error;
    const AtspiRef application = adopt(atspi_accessible_get_application(frame, error.slot()));
    if (error.failed() || !application)
        return std::nullopt;
    AtspiError nameError;
    auto name =
        takeString(atspi_accessible_get_name(application.get(), nameError.slot()), nameError);
    return name && !name->isEmpty() ? name : std::nullopt;
}

ApplicationHandle applicationOf(AtspiAccessible* frame) {
    const qint64 processId = AtspiDesktop::processIdOf(frame);
    const std::optional<QString> name = applicationNameOf(frame);
    return processId > 0 ? X11Application::ofProcess(processId, name, name) : nullptr;
}

// Whether one of this process's own windows has the focus; the bus is never asked about them.
bool ownWindowActive() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) &&
           QGuiApplication::focusWindow() != nullptr;
}
} // namespace

AtspiWorkspace::AtspiWorkspace() = default;

AtspiWorkspace::~AtspiWorkspace() {
    if (!listener)
        return;
    for (const char* event : {activateEvent, deactivateEvent}) {
        AtspiError error;
        atspi_event_listener_deregister(listener.get(), event, error.slot());
    }
}

bool AtspiWorkspace::connected() {
    if (!connectionTried) {
        connectionTried = true;
        // 0 is a fresh connection and 1 one made before (by the accessibility service).
        if (atspi_init() <= 1) {
            listener = adopt(atspi_event_listener_new(&onWindowEvent, this, nullptr));
            for (const char* event : {activateEvent, deactivateEvent}) {
                AtspiError error;
                atspi_event_listener_register(listener.get(), event, error.slot());
            }
            active = AtspiDesktop::activeWindow();
            lastActiveProcess = active ? AtspiDesktop::processIdOf(active.get()) : 0;
        }
    }
    return listener != nullptr;
}

AtspiRef AtspiWorkspace::activeFrame() {
    if (!connected())
        return nullptr;
    if (active && hasState(active.get(), ATSPI_STATE_ACTIVE))
        return retain(active.get());
    // An event may have been missed (an application that quit, a frame that joined late).
    active = AtspiDesktop::activeWindow();
    return active ? retain(active.get()) : nullptr;
}

ApplicationHandle AtspiWorkspace::frontmostApplication() {
    if (ownWindowActive())
        return X11Application::ofProcess(ownProcessId(), std::nullopt, std::nullopt);
    const AtspiRef frame = activeFrame();
    return frame ? applicationOf(frame.get()) : nullptr;
}

void AtspiWorkspace::observeActivations(ActivationObserver observer) {
    connected();
    observers.push_back(std::move(observer));
}

bool AtspiWorkspace::activate(const RunningApplication&) {
    return false;
}

void AtspiWorkspace::yieldActivation(const RunningApplication&) {
    // Nothing to give up: the compositor hands the focus on when Quillet's window closes.
}

qint64 AtspiWorkspace::ownProcessId() {
    return QCoreApplication::applicationPid();
}

std::optional<QString> AtspiWorkspace::ownBundleIdentifier() {
    return X11Application::ownIdentifier();
}

bool AtspiWorkspace::openURL(const QUrl& url) {
    return DesktopSettings::openAny(url);
}

void AtspiWorkspace::onWindowEvent(AtspiEvent* event, void* self) {
    std::unique_ptr<AtspiEvent, void (*)(AtspiEvent*)> owned(
        event, [](AtspiEvent* taken) { g_boxed_free(ATSPI_TYPE_EVENT, taken); });
    // The process is asked of the bus, not of the object, so it is safe to ask first.
    if (!event->source || AtspiDesktop::isOwnProcess(event->source))
        return;
    auto* workspace = static_cast<AtspiWorkspace*>(self);
    if (qstrcmp(event->type, activateEvent) == 0)
        workspace->frameActivated(retain(event->source));
    else if (workspace->active && workspace->active.get() == event->source)
        workspace->active = nullptr;
}

void AtspiWorkspace::frameActivated(AtspiRef frame) {
    const qint64 process = AtspiDesktop::processIdOf(frame.get());
    active = std::move(frame);
    if (process == lastActiveProcess)
        return;
    lastActiveProcess = process;
    // Reading the application's identity is left for after the event's dispatch.
    QMetaObject::invokeMethod(
        &context,
        [this] {
            const AtspiRef current = active ? retain(active.get()) : nullptr;
            if (const ApplicationHandle application =
                    current ? applicationOf(current.get()) : nullptr)
                for (const ActivationObserver& observer : observers)
                    observer(application);
        },
        Qt::QueuedConnection);
}

bool AtspiWorkspace::isTerminal(const RunningApplication& application) {
    return Terminals::isTerminal(application);
}

std::optional<QString> AtspiWorkspace::selectionHeldBy(const RunningApplication&) {
    return std::nullopt;
}
