#pragma once
// Running applications, the frontmost one, activation, and opening URLs. Applications are named by
// reverse-DNS bundle identifiers; a backend maps them onto its own desktop's identities.

#include <QString>
#include <QUrl>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>

// A running (or since terminated) application, as the desktop saw it.
class RunningApplication {
public:
    virtual ~RunningApplication() = default;

    virtual qint64 processId() const = 0;
    virtual std::optional<QString> bundleIdentifier() const = 0;
    virtual std::optional<QString> localizedName() const = 0;
    virtual bool isTerminated() const = 0;
};
using ApplicationHandle = std::shared_ptr<RunningApplication>;

// The application's bundle identifier; none when there is no application or it has none.
inline std::optional<QString> bundleIdentifierOf(const ApplicationHandle& application) {
    return application ? application->bundleIdentifier() : std::nullopt;
}

class Workspace {
public:
    // Receives the newly active application; null when the desktop did not say which it is.
    using ActivationObserver = std::function<void(const ApplicationHandle&)>;

    virtual ~Workspace() = default;

    // Null when no application is frontmost.
    virtual ApplicationHandle frontmostApplication() = 0;
    // Calls `observer` on the main thread whenever an application becomes active, for as long as
    // the desktop lives.
    virtual void observeActivations(ActivationObserver observer) = 0;

    // Whether `application` is a terminal emulator: keys typed there go to the program running in
    // it (Control-C interrupts it), and a paste is added to its command line instead of taking
    // the place of the selection.
    virtual bool isTerminal(const RunningApplication& application) = 0;
    // The text of the desktop's own selection of the moment, outside the accessibility tree (X11's
    // PRIMARY), when `application` holds it; none where the desktop has no such selection.
    virtual std::optional<QString> selectionHeldBy(const RunningApplication& application) = 0;

    // Asks for `application` to come to the front; true when the request was accepted (it may
    // still take a moment, or not happen at all).
    virtual bool activate(const RunningApplication& application) = 0;
    // Lets `application` take activation from this process without a fight.
    virtual void yieldActivation(const RunningApplication& application) = 0;

    // This process's own identity.
    virtual qint64 ownProcessId() = 0;
    virtual std::optional<QString> ownBundleIdentifier() = 0;

    // True when the desktop opened the URL.
    virtual bool openURL(const QUrl& url) = 0;
};
