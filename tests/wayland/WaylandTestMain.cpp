// Runs the Wayland session's tests: they drive other processes and the buses, and show nothing of
// their own, so no display connection is made.

#include <gtest/gtest.h>

#include <QCoreApplication>

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
