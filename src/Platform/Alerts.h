#pragma once
// Modal alerts on the main thread. Each alert is built fresh for one showing. While an alert is
// shown the main queue keeps running, so queued work (a finished check, a pending retry) still
// happens and may even close a progress alert from under the user.

#include <QString>
#include <QStringList>

#include <memory>

enum class AlertStyle { warning, informational };

struct Alert {
    QString messageText;     // the bold title line
    QString informativeText; // the body
    AlertStyle style = AlertStyle::warning;
    // In the order added; the first is the default (Return), the last answers Escape. None added
    // shows a single "OK".
    QStringList buttons;
    // A longer text for the user to select and copy, behind a "Show Details" button; none when
    // empty.
    QString details = QString();

    bool operator==(const Alert&) const = default;
};

// A progress alert: its texts beside a spinner, and one "Cancel" button.
class ProgressAlert {
public:
    virtual ~ProgressAlert() = default;

    // Shows the alert modally until the user presses Cancel or close() is called, serving the main
    // queue meanwhile. Returns at once if close() came first.
    virtual void runModal() = 0;
    // Ends the alert from code. Does nothing once it has ended; safe before runModal().
    virtual void close() = 0;
};

class Alerts {
public:
    // Answers of runModal(): the index of the chosen button in the order added.
    static constexpr int firstButton = 0;
    static constexpr int secondButton = 1;
    static constexpr int thirdButton = 2;

    virtual ~Alerts() = default;

    // Shows `alert` modally and returns the button the user chose (firstButton when none were
    // added and the user dismissed the "OK").
    virtual int runModal(const Alert& alert) = 0;
    // Builds a progress alert, not yet shown. Shared so that work finishing later can hold it
    // weakly and close it only while it still exists.
    virtual std::shared_ptr<ProgressAlert> makeProgressAlert(const QString& messageText,
                                                             const QString& informativeText) = 0;
};
