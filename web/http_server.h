#pragma once
#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QTimer>

#include <functional>

#include "web/http_request.h"

class QTcpServer;
class QTcpSocket;
class QWebSocket;
class QWebSocketServer;
class HttpServer;

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

struct HttpResponse {
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    HttpHeaders headers;
};

// The reason phrase of a status: 404 -> "Not Found".
QByteArray HttpStatusText(int status);

// One client connection: reads one request at a time within the bounds,
// hands it to the server's handler, and writes the answer the handler
// gives (at once, later, or streamed in chunks). Pipelined requests wait
// in the socket until the answer before them is out.
class HttpConnection : public QObject {
    Q_OBJECT
public:
    HttpConnection(HttpServer& server, QTcpSocket* socket);
    ~HttpConnection() override;

    // Answers the request being handled.
    void respond(const HttpResponse& response);
    // A streamed answer: chunked on HTTP/1.1, up to the close on 1.0.
    void beginStream(int status, const QByteArray& contentType, const HttpHeaders& headers = {});
    void writeChunk(const QByteArray& data);
    void endStream();
    // What the socket still has to send.
    qint64 pendingBytes() const;
    QHostAddress peer() const;
    // Hands an upgrade request's socket to the WebSocket server; the
    // connection is gone afterwards.
    void acceptWebSocket();

    // For the server: its clock went past this connection's deadline.
    bool overdue(qint64 nowMs) const { return deadline_ > 0 && nowMs >= deadline_; }
    // Has sent no complete request yet: the first to go when the server is full.
    bool idleNewcomer() const { return requests_ == 0 && state_ == Head; }
    void drop();

signals:
    // The socket has taken most of what was written (streaming goes on).
    void drained();
    // The connection is closed: nothing more can be written.
    void closed();

private:
    enum State { Head, Body, Handling, Streaming, Closing };
    void readMore();
    void dispatch();
    void fail(int status);
    void finishAnswer(bool keepAlive);
    QByteArray headFor(int status, const QByteArray& contentType, const HttpHeaders& headers, qint64 length,
                       bool keepAlive) const;
    void setDeadline(int fromNowMs);
    void onBytesWritten();
    void onDisconnected();

    HttpServer& server_;
    QTcpSocket* socket_;
    State state_ = Head;
    HttpRequest request_;
    bool headConsumed_ = false;
    bool requestStarted_ = false;
    bool streamChunked_ = false;
    bool streamKeepAlive_ = false;
    qint64 deadline_ = 0;
    int requests_ = 0;
    bool gone_ = false;
};

// A small HTTP/1.1 server over QTcpServer, bounded in every dimension a
// client controls (HttpLimits), with WebSocket upgrades handed to Qt's
// WebSocket server. Every response carries the common headers.
class HttpServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(HttpConnection*, const HttpRequest&)>;

    explicit HttpServer(HttpLimits limits = HttpLimits(), QObject* parent = nullptr);
    ~HttpServer() override;

    bool listen(const QHostAddress& host, quint16 port, QString* error);
    quint16 port() const;
    void setHandler(Handler handler) { handler_ = std::move(handler); }
    void setCommonHeaders(HttpHeaders headers) { commonHeaders_ = std::move(headers); }
    const HttpHeaders& commonHeaders() const { return commonHeaders_; }
    const HttpLimits& limits() const { return limits_; }
    // Open HTTP connections and WebSockets.
    int connectionCount() const { return int(connections_.size()) + webSockets_; }
    qint64 nowMs() const { return clock_.elapsed() + 1; }

signals:
    // A WebSocket whose handshake is done; the receiver owns it.
    void webSocketConnected(QWebSocket* socket);

private:
    friend class HttpConnection;
    void onNewConnection();
    void handle(HttpConnection* connection, const HttpRequest& request);
    void upgrade(QTcpSocket* socket);
    void forget(HttpConnection* connection);
    void sweep();

    HttpLimits limits_;
    QTcpServer* tcp_;
    QWebSocketServer* ws_;
    Handler handler_;
    HttpHeaders commonHeaders_;
    QList<HttpConnection*> connections_; // oldest first
    int webSockets_ = 0;
    QElapsedTimer clock_;
    QTimer sweepTimer_;
};
