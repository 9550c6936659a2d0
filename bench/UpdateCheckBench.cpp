// The update check against a hostile update host that sends a 2 GiB manifest as fast as the
// loopback carries it: the peak resident memory of the process, and how much the host got to send
// before the check closed the connection. The answer is read for two seconds in a nested event
// loop, as the result's dialog keeps the user, during which nothing of the request may grow.

#include "BenchSupport.h"

#include "Platform/Linux/QtMainQueue.h"
#include "Platform/Platform.h"
#include "Updates/UpdateChecker.h"

#include <benchmark/benchmark.h>

#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <chrono>
#include <memory>

namespace {

using BenchSupport::PeakMemory;

constexpr qint64 manifestSize = qint64(2) << 30;
constexpr qint64 blockSize = 64 * 1024;
constexpr std::chrono::milliseconds readingTime{2000};

// Answers every request with a head promising `manifestSize` bytes, then sends them a block at a
// time, as fast as the connection drains, until it is closed. It keeps at most one block in hand.
class EndlessManifestHost {
public:
    EndlessManifestHost() {
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection())
                serve(socket);
        });
    }
    QUrl address() const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/appcast.json").arg(server.serverPort()));
    }
    qint64 sent = 0;

private:
    void serve(QTcpSocket* socket) {
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            socket->readAll();
            if (socket->property("answered").toBool())
                return;
            socket->setProperty("answered", true);
            socket->write(QByteArrayLiteral("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                            "Content-Length: ") +
                          QByteArray::number(manifestSize) + "\r\n\r\n");
            more(socket);
        });
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket] {
            if (socket->bytesToWrite() < blockSize)
                more(socket);
        });
    }
    void more(QTcpSocket* socket) {
        if (sent >= manifestSize || socket->state() != QAbstractSocket::ConnectedState)
            return;
        socket->write(block);
        sent += block.size();
    }

    QTcpServer server;
    const QByteArray block = QByteArray(blockSize, ' ');
};

void updateCheckHugeManifest(benchmark::State& state) {
    BenchSupport::ensureApplication();
    PlatformServices services;
    services.mainQueue = std::make_unique<QtMainQueue>();
    Platform::Scope scope(std::move(services));
    double peak = 0;
    qint64 sent = 0;
    for (auto _ : state) {
        EndlessManifestHost host;
        const PeakMemory reset;
        QEventLoop loop;
        QString message;
        UpdateChecker::check(
            [&](const UpdateChecker::Result& result) {
                message = result.message;
                QEventLoop reading;
                QTimer::singleShot(readingTime, &reading, &QEventLoop::quit);
                reading.exec();
                loop.quit();
            },
            host.address());
        loop.exec();
        peak = PeakMemory::mebibytes();
        sent = host.sent;
        if (message != QStringLiteral("The update information is larger than 64 KiB."))
            state.SkipWithError(qPrintable("unexpected result: " + message));
    }
    state.counters["peakMiB"] = peak;
    state.counters["sentMiB"] = double(sent) / (1 << 20);
}

} // namespace

BENCHMARK(updateCheckHugeManifest)->Iterations(3)->Unit(benchmark::kMillisecond);
