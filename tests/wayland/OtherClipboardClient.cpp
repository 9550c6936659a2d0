/*
 * Holds an item on the clipboard from a second thread with its own connection and event loop, and
 * reads the clipboard through a wl-paste process. The constructor returns once the thread has
 * written the item, or records a test failure after 20 seconds.
 */
#include "wayland/OtherClipboardClient.h"

#include "Platform/Linux/QtMainQueue.h"
#include "Platform/Wayland/DataControlPasteboard.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTest>

namespace {
constexpr int patienceMilliseconds = 20000;
} // namespace

OtherClipboardClient::OtherClipboardClient(const PasteboardItem& item) : item(item) {
    start();
    EXPECT_TRUE(QTest::qWaitFor([this] { return holding.load(); }, patienceMilliseconds));
}

OtherClipboardClient::~OtherClipboardClient() {
    // Ends exec(), then waits for run() to return, because a QThread must not be destroyed while
    // it runs.
    quit();
    wait();
}

void OtherClipboardClient::run() {
    // Connected here and not in the constructor, so that it belongs to this thread, whose exec()
    // keeps it alive until quit().
    std::unique_ptr<DataControlPasteboard> own = DataControlPasteboard::connect();
    if (!own)
        return;
    own->writeItems({item});
    holding = true;
    exec();
}

std::optional<QByteArray> pastedElsewhere(const QString& format) {
    QProcess paste;
    paste.start(QStringLiteral("wl-paste"),
                {QStringLiteral("--no-newline"), QStringLiteral("--type"), format});
    if (!QTest::qWaitFor([&] { return paste.state() == QProcess::NotRunning; },
                         patienceMilliseconds) ||
        paste.exitCode() != 0)
        return std::nullopt;
    return paste.readAllStandardOutput();
}

PlatformServices mainQueueOnly() {
    PlatformServices services;
    services.mainQueue = std::make_unique<QtMainQueue>();
    return services;
}
