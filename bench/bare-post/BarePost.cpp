// A yardstick for `quillet polish`: the least a Qt program does to send the same request, with Qt
// Core and Network alone. It posts standard input as JSON to the address it is given and reads
// the streamed reply to its end, printing nothing; it exits 1 if the exchange fails.

#include <QCoreApplication>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    if (argc != 2)
        return 2;
    QFile input;
    input.open(stdin, QIODevice::ReadOnly);
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(QString::fromLocal8Bit(argv[1])));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    QNetworkReply* reply = network.post(request, input.readAll());
    QObject::connect(reply, &QNetworkReply::readyRead, [reply] { reply->readAll(); });
    QObject::connect(reply, &QNetworkReply::finished, [reply] {
        QCoreApplication::exit(reply->error() == QNetworkReply::NoError ? 0 : 1);
    });
    return QCoreApplication::exec();
}
