#include "Engine/HttpClient.h"

#include <QCoreApplication>
#include <QPointer>

namespace HttpClient {

// Owned by the application so that it goes before the event loop does, and at the very start of
// the application's end: its network thread closes the cached connections as it stops, and a TLS
// connection closed once the application object is gone makes Qt warn on the terminal.
QNetworkAccessManager& shared() {
    static QPointer<QNetworkAccessManager> manager;
    if (!manager) {
        manager = new QNetworkAccessManager(QCoreApplication::instance());
        qAddPostRoutine([] { delete manager; });
    }
    return *manager;
}

} // namespace HttpClient
