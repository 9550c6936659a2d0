#include "Core/NotificationCenter.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QStringList>

#include <memory>

namespace {

TEST(NotificationCenter, CallsObserversOfTheNameUntilTheirContextIsGone) {
    NotificationCenter center;
    auto context = std::make_unique<QObject>();
    QObject other;
    QStringList calls;
    center.addObserver("A", context.get(), [&] { calls << "first"; });
    center.addObserver("B", &other, [&] { calls << "other name"; });
    center.addObserver("A", &other, [&] { calls << "second"; });

    center.post("A");
    context.reset();
    center.post("A");
    EXPECT_EQ(calls, (QStringList{"first", "second", "second"}));
}

TEST(NotificationCenter, SkipsAnObserverWhoseContextAnEarlierObserverDestroyed) {
    NotificationCenter center;
    QObject closer;
    auto closed = std::make_unique<QObject>();
    bool closedCalled = false;
    center.addObserver("A", &closer, [&] { closed.reset(); });
    center.addObserver("A", closed.get(), [&] { closedCalled = true; });

    center.post("A");
    EXPECT_FALSE(closedCalled);
}

} // namespace
