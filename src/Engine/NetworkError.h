#pragma once
// A transport failure of an HTTP exchange: the connection could not be made, broke off, or stayed
// silent for longer than the exchange allows. Passed to the user as it is, with a plain
// description.

#include "Error.h"

#include <QNetworkReply>

class NetworkError final : public Error {
public:
    // `detail` is the network layer's own text, shown for failures without a description of ours.
    static ErrorPtr fromReply(QNetworkReply::NetworkError code, const QString& detail);
    // The exchange went without any data for longer than its idle timeout.
    static ErrorPtr timedOut();

    QNetworkReply::NetworkError code() const { return errorCode; }
    QString description() const override;

private:
    NetworkError(QNetworkReply::NetworkError code, QString detail);

    QNetworkReply::NetworkError errorCode;
    QString detail;
};
