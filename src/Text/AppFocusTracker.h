#pragma once
// Remembers the last application other than this one that became active, so that a flow started
// while this application is frontmost still knows where to write back to.

#include "Platform/Workspace.h"

#include <QObject>

#include <optional>

class AppFocusTracker : public QObject {
    Q_OBJECT

public:
    // The one tracker the application runs, alive until it quits.
    static AppFocusTracker& shared();

    // Takes the frontmost application if it is another one, then follows every activation.
    void start();
    // Absent until another application has been seen; may have quit since.
    ApplicationHandle lastApp() const { return last; }
    // How many activations of any application, this one included, were seen since start(); none
    // before it, when nothing can be told.
    std::optional<quint64> activationsSeen() const {
        return following ? std::optional(activations) : std::nullopt;
    }

    // Whether `application` is this process or another copy of this application.
    static bool isSelf(const RunningApplication& application);

private:
    void didActivate(const ApplicationHandle& application);

    ApplicationHandle last;
    bool following = false;
    quint64 activations = 0;
};
