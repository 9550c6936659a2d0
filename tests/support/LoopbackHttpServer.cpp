/*
 * Serves scripted HTTP answers from the event loop of the thread it lives on. accept() makes a
 * Connection per socket, read() gathers bytes until a whole request is there and asks respond for
 * the answer, and writeNext() sends that answer piece by piece through timers. The connections map
 * tells which sockets are still alive: closed() removes an entry, and a timer that finds none does
 * nothing. Each connection serves one request.
 */
#include "support/LoopbackHttpServer.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

using Response = LoopbackHttpServer::Response;

// The state of one socket. The map holds it by pointer, so references to it stay valid while other
// connections come and go.
struct LoopbackHttpServer::Connection {
    explicit Connection(QTcpSocket* socket) : socket(socket) {}

    QTcpSocket* socket;
    QByteArray incoming;
    bool answering = false;
    bool closedByServer = false;
    Response response;
    qsizetype nextWrite = 0;
};

QByteArray Response::head(int status, const QByteArray& extraHeaders) {
    return "HTTP/1.1 " + QByteArray::number(status) + " Scripted\r\n" + extraHeaders + "\r\n";
}

// The size is in hexadecimal: 26 bytes are preceded by "1a". An empty piece encodes to the same
// bytes as lastChunk and so ends the body.
QByteArray Response::chunk(const QByteArray& bytes) {
    return QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n";
}

Response Response::chunked(int status, const QList<QByteArray>& pieces,
                           std::chrono::milliseconds gap) {
    Response response;
    response.writes << Write{{},
                             head(status, "Transfer-Encoding: chunked\r\nConnection: close\r\n")};
    for (const QByteArray& piece : pieces)
        response.writes << Write{gap, chunk(piece)};
    // The end follows the last piece without a further gap.
    response.writes << Write{{}, lastChunk};
    return response;
}

Response Response::untilClose(int status, const QList<QByteArray>& pieces,
                              std::chrono::milliseconds gap) {
    Response response;
    response.writes << Write{{}, head(status, "Connection: close\r\n")};
    for (const QByteArray& piece : pieces)
        response.writes << Write{gap, piece};
    return response;
}

Response Response::heldOpen(int status, const QList<QByteArray>& pieces) {
    Response response = chunked(status, pieces);
    // Drops lastChunk, so the client keeps waiting for the rest of the body.
    response.writes.removeLast();
    response.ending = Ending::hold;
    return response;
}

Response Response::headThenSilence(int status) {
    return {{Write{{}, head(status, "Transfer-Encoding: chunked\r\n")}}, Ending::hold};
}

LoopbackHttpServer::LoopbackHttpServer() : server(std::make_unique<QTcpServer>()) {
    // Until the test sets a response, requests are recorded and left unanswered.
    respondWith(Response::silence());
    connect(server.get(), &QTcpServer::newConnection, this, &LoopbackHttpServer::accept);
    if (!server->listen(QHostAddress::LocalHost))
        qFatal("The loopback server cannot listen: %s", qPrintable(server->errorString()));
}

LoopbackHttpServer::~LoopbackHttpServer() {
    for (auto& [socket, connection] : connections) {
        // abort() can emit disconnected at once, and closed() would then erase from the map this
        // loop is walking.
        socket->disconnect(this);
        socket->abort();
    }
}

QString LoopbackHttpServer::baseURL() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(server->serverPort());
}

void LoopbackHttpServer::respondWith(Response response) {
    respondWith([response = std::move(response)](const Request&) { return response; });
}

void LoopbackHttpServer::respondWith(std::function<Response(const Request&)> respond) {
    this->respond = std::move(respond);
}

void LoopbackHttpServer::accept() {
    // One newConnection signal may stand for several waiting sockets, so all are taken.
    while (QTcpSocket* socket = server->nextPendingConnection()) {
        socket->setParent(this);
        auto& connection = connections[socket];
        connection = std::make_unique<Connection>(socket);
        connect(socket, &QTcpSocket::readyRead, this, [this, c = connection.get()] { read(*c); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { closed(socket); });
    }
}

void LoopbackHttpServer::read(Connection& connection) {
    connection.incoming += connection.socket->readAll();
    // Bytes that arrive after the request was taken are buffered but not parsed.
    if (connection.answering)
        return;
    const qsizetype headEnd = connection.incoming.indexOf("\r\n\r\n");
    // The head may arrive in several parts; the next readyRead tries again with all bytes so far.
    if (headEnd < 0)
        return;

    Request request;
    // Splitting at the line feed leaves a carriage return on each line, which trimmed() removes. A
    // header sent twice keeps its last value.
    const QList<QByteArray> lines = connection.incoming.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.path = requestLine.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                   lines[i].mid(colon + 1).trimmed());
    }
    // Bodies come with a length; a chunked request body is not understood.
    const qsizetype bodyLength = request.headers.value("content-length", "0").toLongLong();
    // Skips the four bytes of the blank line. With the head ending at 100 and a length of 20, the
    // body starts at 104 and the request is complete at 124 bytes.
    const qsizetype bodyStart = headEnd + 4;
    if (connection.incoming.size() - bodyStart < bodyLength)
        return;
    request.body = connection.incoming.mid(bodyStart, bodyLength);

    connection.answering = true;
    received << request;
    connection.response = respond(request);
    writeNext(connection);
}

// Each write schedules the next one, so delays add up: 0, 50 and 50 ms send at about 0, 50 and 100
// ms.
void LoopbackHttpServer::writeNext(Connection& connection) {
    if (connection.nextWrite < connection.response.writes.size()) {
        const Write& write = connection.response.writes[connection.nextWrite++];
        // The connection may be gone by then: the client can close it at any time.
        QTimer::singleShot(write.delay, connection.socket,
                           [this, socket = connection.socket, &write] {
                               // The lookup comes before write is used, because write refers into
                               // the Connection's own response and goes with it. That list is not
                               // changed once answering has begun.
                               const auto found = connections.find(socket);
                               if (found == connections.end())
                                   return;
                               socket->write(write.bytes);
                               writeNext(*found->second);
                           });
        return;
    }
    if (connection.response.ending == Response::Ending::hold)
        return;
    // Set before disconnecting, since disconnected may be emitted within that call and closed()
    // counts the connections without this mark as closed by the client.
    connection.closedByServer = true;
    connection.socket->disconnectFromHost();
}

void LoopbackHttpServer::closed(QTcpSocket* socket) {
    const auto found = connections.find(socket);
    if (found == connections.end())
        return;
    if (!found->second->closedByServer)
        ++closedByClient;
    // Deletion is deferred because this runs inside the socket's own signal.
    socket->deleteLater();
    connections.erase(found);
}
