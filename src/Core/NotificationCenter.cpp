#include "Core/NotificationCenter.h"

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

void NotificationCenter::addObserver(const QString& name, QObject* context, Callback callback) {
    std::lock_guard lock(mutex);
    observers.push_back({name, context, std::move(callback)});
}

void NotificationCenter::post(const QString& name) {
    std::vector<Observer> due;
    {
        std::lock_guard lock(mutex);
        std::erase_if(observers, [](const Observer& observer) { return !observer.context; });
        for (const Observer& observer : observers)
            if (observer.name == name)
                due.push_back(observer);
    }
    // Called outside the lock, so an observer may add observers or post in turn; one whose context
    // an earlier observer destroyed is skipped.
    for (const Observer& observer : due)
        if (observer.context)
            observer.callback();
}
