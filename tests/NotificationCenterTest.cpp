/*
 * Checks that posting a name calls that name's observers in the order they were added, until an
 * observer's context object is destroyed.
 */
#include "NotificationCenter.h"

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
    // Nothing else unsubscribes "first"; the second post reaches "second" alone.
    context.reset();
    center.post("A");
    EXPECT_EQ(calls, (QStringList{"first", "second", "second"}));
}

} // namespace
