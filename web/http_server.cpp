#include "web/http_server.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>

#include <memory>

namespace {

// What a connection's socket holds for reading at most: a head one byte
// past its bound (to tell it is too long) and a slice of body. Beyond it
// the kernel holds the client back.
constexpr qint64 kReadBuffer = 32 * 1024;
// A stream writes on while the socket holds less than this.
constexpr qint64 kLowWater = 64 * 1024;
// A closing connection whose client does not take its last bytes.
constexpr int kLingerMs = 5000;

} // namespace

QByteArray HttpStatusText(int status)
{
    switch (status) {
    case 101: return "Switching Protocols";
    case 200: return "OK";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 411: return "Length Required";
    case 413: return "Content Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    default: return "Status";
    }
}

HttpConnection::HttpConnection(HttpServer& server, QTcpSocket* socket) : server_(server), socket_(socket)
{
    socket_->setParent(this);
    socket_->setReadBufferSize(kReadBuffer);
    // An answer goes out whole at once, not held back for the client's ack.
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(socket_, &QTcpSocket::readyRead, this, &HttpConnection::readMore);
    connect(socket_, &QTcpSocket::bytesWritten, this, &HttpConnection::onBytesWritten);
    connect(socket_, &QTcpSocket::disconnected, this, &HttpConnection::onDisconnected);
    // The first request is due soon after the connection: an idle opener
    // holds a slot no longer than a slow sender.
    setDeadline(server_.limits().requestTimeoutMs);
}

HttpConnection::~HttpConnection() = default;

QHostAddress HttpConnection::peer() const
{
    return socket_ ? socket_->peerAddress() : QHostAddress();
}

qint64 HttpConnection::pendingBytes() const
{
    return socket_ ? socket_->bytesToWrite() : 0;
}

void HttpConnection::setDeadline(int fromNowMs)
{
    deadline_ = fromNowMs > 0 ? server_.nowMs() + fromNowMs : 0;
}

void HttpConnection::readMore()
{
    if (gone_ || !socket_)
        return;
    const HttpLimits& limits = server_.limits();
    if (state_ == Head) {
        const qint64 available = socket_->bytesAvailable();
        if (available <= 0)
            return;
        if (!requestStarted_) {
            requestStarted_ = true;
            setDeadline(limits.requestTimeoutMs);
        }
        const QByteArray data = socket_->peek(qMin<qint64>(available, limits.maxHeadBytes + 1));
        request_ = HttpRequest();
        const HeadParse head = ParseRequestHead(data, limits, request_);
        if (head.status == HeadParse::Incomplete)
            return;
        if (head.status == HeadParse::Bad) {
            fail(head.httpStatus);
            return;
        }
        if (request_.isWebSocketUpgrade()) {
            // The WebSocket server reads the handshake itself, so the head
            // stays in the socket until the handler decides.
            headConsumed_ = false;
            state_ = Handling;
            deadline_ = 0;
            ++requests_;
            server_.handle(this, request_);
            return;
        }
        socket_->read(head.length);
        headConsumed_ = true;
        const qint64 length = request_.contentLength();
        if (length > limits.maxBody) {
            fail(413);
            return;
        }
        if (length > 0) {
            state_ = Body;
            request_.body.reserve(length);
        } else {
            dispatch();
            return;
        }
    }
    if (state_ == Body) {
        const qint64 wanted = request_.contentLength() - request_.body.size();
        request_.body += socket_->read(wanted);
        if (request_.body.size() == request_.contentLength())
            dispatch();
    }
}

void HttpConnection::dispatch()
{
    state_ = Handling;
    deadline_ = 0;
    ++requests_;
    server_.handle(this, request_);
}

void HttpConnection::fail(int status)
{
    // What the client sent is not read on: the answer, then the close.
    if (socket_)
        socket_->readAll();
    headConsumed_ = true;
    HttpResponse r;
    r.status = status;
    r.contentType = "text/plain; charset=utf-8";
    r.body = QByteArray::number(status) + ' ' + HttpStatusText(status) + '\n';
    request_.headers = {{"connection", "close"}};
    request_.method = "GET";
    respond(r);
}

QByteArray HttpConnection::headFor(int status, const QByteArray& contentType, const HttpHeaders& headers,
                                   qint64 length, bool keepAlive) const
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + HttpStatusText(status) + "\r\n";
    for (const auto& [name, value] : server_.commonHeaders())
        head += name + ": " + value + "\r\n";
    for (const auto& [name, value] : headers)
        head += name + ": " + value + "\r\n";
    if (!contentType.isEmpty())
        head += "Content-Type: " + contentType + "\r\n";
    if (length >= 0)
        head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    head += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    head += "\r\n";
    return head;
}

void HttpConnection::respond(const HttpResponse& response)
{
    if (gone_ || !socket_ || state_ == Closing)
        return;
    if (!headConsumed_) {
        // An upgrade answered with an error: its head goes unread.
        socket_->readAll();
        headConsumed_ = true;
    }
    const bool keepAlive = request_.keepAlive() && response.status < 500 && response.status != 413 &&
                           response.status != 431 && response.status != 414 && state_ != Body;
    const bool noBody = response.status == 204 || request_.method == "HEAD";
    QByteArray bytes = headFor(response.status, response.contentType, response.headers,
                               response.status == 204 ? -1 : response.body.size(), keepAlive);
    if (!noBody)
        bytes += response.body;
    socket_->write(bytes);
    finishAnswer(keepAlive);
}

void HttpConnection::beginStream(int status, const QByteArray& contentType, const HttpHeaders& headers)
{
    if (gone_ || !socket_ || state_ != Handling)
        return;
    streamChunked_ = request_.minorVersion >= 1;
    streamKeepAlive_ = streamChunked_ && request_.keepAlive();
    HttpHeaders all = headers;
    if (streamChunked_)
        all.append({QByteArray("Transfer-Encoding"), QByteArray("chunked")});
    socket_->write(headFor(status, contentType, all, -1, streamKeepAlive_));
    state_ = Streaming;
    setDeadline(server_.limits().idleTimeoutMs);
}

void HttpConnection::writeChunk(const QByteArray& data)
{
    if (gone_ || !socket_ || state_ != Streaming || data.isEmpty())
        return;
    if (streamChunked_) {
        socket_->write(QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n");
    } else {
        socket_->write(data);
    }
}

void HttpConnection::endStream()
{
    if (gone_ || !socket_ || state_ != Streaming)
        return;
    if (streamChunked_)
        socket_->write("0\r\n\r\n");
    finishAnswer(streamKeepAlive_);
}

void HttpConnection::finishAnswer(bool keepAlive)
{
    if (!keepAlive) {
        state_ = Closing;
        setDeadline(kLingerMs);
        socket_->disconnectFromHost();
        return;
    }
    state_ = Head;
    requestStarted_ = false;
    request_ = HttpRequest();
    setDeadline(server_.limits().idleTimeoutMs);
    // A pipelined request already waiting is read from the event loop, not
    // from inside the handler that answered.
    if (socket_->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &HttpConnection::readMore, Qt::QueuedConnection);
}

void HttpConnection::onBytesWritten()
{
    if (gone_ || !socket_)
        return;
    if (state_ == Streaming) {
        // A reader that takes bytes is alive.
        setDeadline(server_.limits().idleTimeoutMs);
        if (socket_->bytesToWrite() < kLowWater)
            emit drained();
    } else if (state_ == Head && !requestStarted_ && socket_->bytesToWrite() == 0) {
        setDeadline(server_.limits().idleTimeoutMs);
    }
}

void HttpConnection::acceptWebSocket()
{
    if (gone_ || !socket_ || state_ != Handling || headConsumed_)
        return;
    QTcpSocket* socket = socket_;
    socket_ = nullptr;
    disconnect(socket, nullptr, this, nullptr);
    socket->setParent(nullptr);
    socket->setReadBufferSize(0);
    server_.upgrade(socket);
    gone_ = true;
    server_.forget(this);
}

void HttpConnection::drop()
{
    if (gone_)
        return;
    if (socket_)
        socket_->abort();
    onDisconnected();
}

void HttpConnection::onDisconnected()
{
    if (gone_)
        return;
    gone_ = true;
    deadline_ = 0;
    emit closed();
    server_.forget(this);
}

HttpServer::HttpServer(HttpLimits limits, QObject* parent)
    : QObject(parent), limits_(limits), tcp_(new QTcpServer(this)),
      ws_(new QWebSocketServer(QStringLiteral("krn"), QWebSocketServer::NonSecureMode, this))
{
    clock_.start();
    connect(tcp_, &QTcpServer::newConnection, this, &HttpServer::onNewConnection);
    ws_->setHandshakeTimeout(limits_.requestTimeoutMs);
    connect(ws_, &QWebSocketServer::newConnection, this, [this] {
        while (QWebSocket* socket = ws_->nextPendingConnection())
            emit webSocketConnected(socket);
    });
    sweepTimer_.setInterval(250);
    connect(&sweepTimer_, &QTimer::timeout, this, &HttpServer::sweep);
}

HttpServer::~HttpServer()
{
    const QList<HttpConnection*> open = connections_;
    connections_.clear();
    qDeleteAll(open);
}

bool HttpServer::listen(const QHostAddress& host, quint16 port, QString* error)
{
    tcp_->setMaxPendingConnections(limits_.maxConnections);
    if (!tcp_->listen(host, port)) {
        *error = tcp_->errorString();
        return false;
    }
    sweepTimer_.start();
    return true;
}

quint16 HttpServer::port() const
{
    return tcp_->serverPort();
}

void HttpServer::onNewConnection()
{
    while (QTcpSocket* socket = tcp_->nextPendingConnection()) {
        if (connectionCount() >= limits_.maxConnections) {
            // Full: the oldest connection that has asked nothing yet makes
            // room (a flood of idle openers cannot lock clients out), else
            // the newcomer is told and closed.
            HttpConnection* victim = nullptr;
            for (HttpConnection* c : std::as_const(connections_))
                if (c->idleNewcomer()) {
                    victim = c;
                    break;
                }
            if (victim) {
                victim->drop();
            } else {
                QByteArray full = "HTTP/1.1 503 Service Unavailable\r\n";
                for (const auto& [name, value] : std::as_const(commonHeaders_))
                    full += name + ": " + value + "\r\n";
                socket->write(full + "Content-Length: 0\r\nConnection: close\r\n\r\n");
                socket->disconnectFromHost();
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                QTimer::singleShot(kLingerMs, socket, &QObject::deleteLater);
                continue;
            }
        }
        connections_.append(new HttpConnection(*this, socket));
    }
}

void HttpServer::handle(HttpConnection* connection, const HttpRequest& request)
{
    if (handler_) {
        handler_(connection, request);
        return;
    }
    connection->respond(HttpResponse{404, "text/plain; charset=utf-8", "404 Not Found\n", {}});
}

void HttpServer::upgrade(QTcpSocket* socket)
{
    ++webSockets_;
    auto counted = std::make_shared<bool>(true);
    auto release = [this, counted] {
        if (std::exchange(*counted, false))
            --webSockets_;
    };
    connect(socket, &QTcpSocket::disconnected, this, release);
    connect(socket, &QObject::destroyed, this, release);
    ws_->handleConnection(socket);
}

void HttpServer::forget(HttpConnection* connection)
{
    connections_.removeOne(connection);
    connection->deleteLater();
}

void HttpServer::sweep()
{
    const qint64 now = nowMs();
    QList<HttpConnection*> late;
    for (HttpConnection* c : std::as_const(connections_))
        if (c->overdue(now))
            late << c;
    for (HttpConnection* c : late)
        c->drop();
}
