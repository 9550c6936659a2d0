#pragma once
// Remembers the last application other than this one that became active, so that a flow started
// while this application is frontmost still knows where to write back to.

#include "Platform/Workspace.h"

#include <QObject>

class AppFocusTracker : public QObject {
    Q_OBJECT

public:
    // The one tracker the application runs, alive until it quits.
    static AppFocusTracker& shared();

    // Takes the frontmost application if it is another one, then follows every activation.
    void start();
    // Absent until another application has been seen; may have quit since.
    ApplicationHandle lastApp() const { return last; }

    // Whether `application` is this process or another copy of this application.
    static bool isSelf(const RunningApplication& application);

private:
    void didActivate(const ApplicationHandle& application);

    ApplicationHandle last;
};
