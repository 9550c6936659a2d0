#include "Engine/NetworkError.h"

NetworkError::NetworkError(QNetworkReply::NetworkError code, QString detail)
    : errorCode(code), detail(std::move(detail)) {}

ErrorPtr NetworkError::fromReply(QNetworkReply::NetworkError code, const QString& detail) {
    return std::shared_ptr<const NetworkError>(new NetworkError(code, detail));
}

ErrorPtr NetworkError::timedOut() {
    return fromReply(QNetworkReply::TimeoutError, {});
}

QString NetworkError::description() const {
    switch (errorCode) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("Could not connect to the server.");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("A server with the specified hostname could not be found.");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("The network connection was lost.");
    case QNetworkReply::TimeoutError:
        return QStringLiteral("The request timed out.");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral(
            "An SSL error has occurred and a secure connection to the server cannot be made.");
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
        return QStringLiteral("Could not connect to the proxy server.");
    default:
        return QStringLiteral("A network error occurred (%1).").arg(detail);
    }
}
