#pragma once
// An HTTP/1.1 server on the loopback interface, inside the test process, that answers every request
// with a scripted response: any status, headers and body framing, written in pieces at given
// delays, then closed or held open in silence. It records the requests it received.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <memory>

class QTcpServer;
class QTcpSocket;

class LoopbackHttpServer final : public QObject {
public:
    struct Request {
        QByteArray method;
        QByteArray path;                      // as sent, with its query
        QMap<QByteArray, QByteArray> headers; // names lower-cased
        QByteArray body;
    };

    // Bytes written once `delay` has passed since the previous write (or since the request).
    struct Write {
        std::chrono::milliseconds delay;
        QByteArray bytes;
    };

    struct Response {
        enum class Ending {
            close, // the server closes the connection after the last write: a cut connection when
                   // the writes stop short of the end of the message
            hold,  // the connection stays open and silent
        };
        QList<Write> writes;
        Ending ending = Ending::close;

        // A complete answer with a chunked body, one chunk per piece, `gap` between the pieces.
        static Response chunked(int status, const QList<QByteArray>& pieces,
                                std::chrono::milliseconds gap = {});
        // A body delimited by closing the connection, one write per piece.
        static Response untilClose(int status, const QList<QByteArray>& pieces,
                                   std::chrono::milliseconds gap = {});
        // A chunked answer that stops short of its end and stays open and silent.
        static Response heldOpen(int status, const QList<QByteArray>& pieces);
        // A head alone, then nothing.
        static Response headThenSilence(int status);
        static Response silence() { return {{}, Ending::hold}; }
        // Encodes bytes as one chunk of a chunked body.
        static QByteArray chunk(const QByteArray& bytes);
        static QByteArray head(int status, const QByteArray& extraHeaders);
        static inline const QByteArray lastChunk = "0\r\n\r\n";
    };

    LoopbackHttpServer();
    ~LoopbackHttpServer() override;

    // "http://127.0.0.1:<port>", without a trailing slash.
    QString baseURL() const;

    // Every request gets `response`; `respond` chooses a response per request.
    void respondWith(Response response);
    void respondWith(std::function<Response(const Request&)> respond);

    const QList<Request>& requests() const { return received; }
    // Connections that the client closed before the server was done with them.
    int connectionsClosedByClient() const { return closedByClient; }

private:
    struct Connection;
    void accept();
    void read(Connection& connection);
    void writeNext(Connection& connection);
    void closed(QTcpSocket* socket);

    std::unique_ptr<QTcpServer> server;
    std::map<QTcpSocket*, std::unique_ptr<Connection>> connections;
    std::function<Response(const Request&)> respond;
    QList<Request> received;
    int closedByClient = 0;
};
