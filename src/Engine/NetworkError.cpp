/*
 * Turns a failed reply or an exceeded time limit into an immutable error that keeps the code, Qt's
 * text and the server's address. The wording is chosen only when the description is asked for.
 */
#include "Engine/NetworkError.h"

namespace {

// The network layer's text for a failure we have no words of our own for. It leaves an unknown
// reason out by ending with a bare colon ("Decompression failed: "), which is dropped.
QString reasonIn(const QString& detail) {
    // Trimming comes first so that the colon is the last character: "Decompression failed: "
    // becomes "Decompression failed:" and then loses the colon.
    QString reason = detail.trimmed();
    if (reason.endsWith(u':'))
        reason.chop(1);
    return reason.trimmed();
}

} // namespace

QString NetworkError::serverAddress(QUrl url) {
    // The authority would otherwise include any user name and password from the URL, and this text
    // ends up in messages.
    url.setUserInfo({});
    // An explicit port is kept; otherwise https gives 443 and every other scheme 80, so https on
    // host "box" reads "box:443".
    url.setPort(url.port(url.scheme() == QLatin1String("https") ? 443 : 80));
    return url.authority();
}

NetworkError::NetworkError(QNetworkReply::NetworkError code, QString detail, QString server)
    : errorCode(code), detail(std::move(detail)), server(std::move(server)) {}

ErrorPtr NetworkError::fromReply(const QNetworkReply& reply) {
    // Recorded as a timeout so that the description names the server instead of falling to the
    // generic text.
    const auto code = reply.error() == QNetworkReply::OperationCanceledError
                          ? QNetworkReply::TimeoutError
                          : reply.error();
    return std::shared_ptr<const NetworkError>(
        new NetworkError(code, reply.errorString(), serverAddress(reply.url())));
}

ErrorPtr NetworkError::timeout(const QUrl& url) {
    // The detail stays empty because the timeout wording never uses it.
    return std::shared_ptr<const NetworkError>(
        new NetworkError(QNetworkReply::TimeoutError, {}, serverAddress(url)));
}

QString NetworkError::description() const {
    switch (errorCode) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("Could not connect to the server at %1.").arg(server);
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("A server at %1 could not be found.").arg(server);
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("The network connection was lost.");
    case QNetworkReply::TimeoutError:
        return QStringLiteral("The request to the server at %1 timed out.").arg(server);
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral(
            "An SSL error has occurred and a secure connection to the server cannot be made.");
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
        return QStringLiteral("Could not connect to the proxy server.");
    default:
        return QStringLiteral("A network error occurred (%1).").arg(reasonIn(detail));
    }
}
