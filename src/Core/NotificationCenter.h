#pragma once
// Named announcements inside the process: whoever changes something posts its name, and observers
// registered for that name are called at once, on the posting thread.

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <mutex>
#include <vector>

class NotificationCenter {
public:
    using Callback = std::function<void()>;

    // The process's one center.
    static NotificationCenter& defaultCenter();

    // Calls `callback` for each later post of `name` for as long as `context` exists.
    void addObserver(const QString& name, QObject* context, Callback callback);
    // Calls the observers of `name` synchronously, in the order they were added.
    void post(const QString& name);

private:
    struct Observer {
        QString name;
        QPointer<QObject> context;
        Callback callback;
    };

    std::mutex mutex;
    std::vector<Observer> observers;
};
