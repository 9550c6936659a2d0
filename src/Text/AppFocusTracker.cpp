/*
 * Remembers the latest application that is not this one, seeded with the frontmost one and updated
 * as the workspace reports activations. This application's own activations raise the count but
 * leave the remembered one in place.
 */
#include "Text/AppFocusTracker.h"

#include "Platform/Platform.h"

#include <QPointer>

AppFocusTracker& AppFocusTracker::shared() {
    static AppFocusTracker tracker;
    return tracker;
}

void AppFocusTracker::start() {
    Workspace& workspace = Platform::workspace();
    if (const auto frontmost = workspace.frontmostApplication(); frontmost && !isSelf(*frontmost))
        last = frontmost;
    following = true;
    // The guarded pointer turns null once the tracker is destroyed, so an activation reported
    // after that does nothing.
    workspace.observeActivations([tracker = QPointer(this)](const ApplicationHandle& application) {
        if (tracker)
            tracker->didActivate(application);
    });
}

bool AppFocusTracker::isSelf(const RunningApplication& application) {
    Workspace& workspace = Platform::workspace();
    if (application.processId() == workspace.ownProcessId())
        return true;
    // Both absent counts as equal too.
    return application.bundleIdentifier() == workspace.ownBundleIdentifier();
}

void AppFocusTracker::didActivate(const ApplicationHandle& application) {
    ++activations;
    if (application && !isSelf(*application))
        last = application;
}

#include "moc_AppFocusTracker.cpp"
