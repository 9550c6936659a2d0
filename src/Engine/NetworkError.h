#pragma once
// A transport failure of an HTTP exchange: the connection could not be made, broke off, or stayed
// silent for longer than the exchange allows. Passed to the user as it is, with a plain
// description that names the server where that helps.

#include "Core/Error.h"

#include <QNetworkReply>
#include <QUrl>

class NetworkError final : public Error {
public:
    // The failure `reply` ended with. A reply that ends cancelled while its owner still listens
    // is one whose idle timeout fired: the owner's own stop disconnects it first.
    static ErrorPtr fromReply(const QNetworkReply& reply);
    // A request to `url` that took longer than its owner allows.
    static ErrorPtr timeout(const QUrl& url);

    // "host:port" of the server at `url`, with the scheme's own port when the address names none.
    static QString serverAddress(QUrl url);

    QNetworkReply::NetworkError code() const { return errorCode; }
    QString description() const override;

private:
    NetworkError(QNetworkReply::NetworkError code, QString detail, QString server);

    QNetworkReply::NetworkError errorCode;
    QString detail;
    QString server; // "host:port"
};
