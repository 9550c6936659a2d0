/*
 * Keeps one process-wide list of named observers and calls the matching ones synchronously, on the
 * posting thread, in the order they were added.
 */
#include "NotificationCenter.h"

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

void NotificationCenter::addObserver(const QString& name, QObject* context, Callback callback) {
    std::lock_guard lock(mutex);
    observers.push_back({name, context, std::move(callback)});
}

void NotificationCenter::post(const QString& name) {
    // Holds copies, so an observer added by one of these callbacks is not called in this round.
    std::vector<Callback> due;
    {
        std::lock_guard lock(mutex);
        std::erase_if(observers, [](const Observer& observer) { return !observer.context; });
        for (const Observer& observer : observers)
            if (observer.name == name)
                due.push_back(observer.callback);
    }
    // Called outside the lock, so an observer may add observers or post in turn.
    for (const Callback& callback : due)
        callback();
}
