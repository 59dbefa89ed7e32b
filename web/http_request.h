#pragma once
#include <QByteArray>
#include <QList>
#include <QPair>

// The bounds every request is held to; a client beyond them is answered
// with an error and dropped, so no client can make the server hold much.
struct HttpLimits {
    int maxHeadBytes = 16 * 1024; // request line and headers
    int maxHeaders = 64;
    qint64 maxBody = 64 * 1024;
    int requestTimeoutMs = 10000; // from a request's first byte to its last
    int idleTimeoutMs = 30000;    // a kept-alive connection with nothing asked
    int maxConnections = 256;
};

struct HttpRequest {
    QByteArray method;
    QByteArray target; // as sent: path and query
    QByteArray path;   // before '?', not decoded
    QByteArray query;  // after '?', not decoded
    int minorVersion = 1;
    QList<QPair<QByteArray, QByteArray>> headers; // names in lower case, values trimmed
    QByteArray body;

    // The first header of that (lower-case) name; empty when absent.
    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
    // HTTP/1.1 keeps the connection unless it says "close"; 1.0 only when
    // it asks for keep-alive.
    bool keepAlive() const;
    // A WebSocket opening handshake (GET with Upgrade: websocket).
    bool isWebSocketUpgrade() const;
    // The body's length from Content-Length; -1 when the header is malformed.
    qint64 contentLength() const;
};

// The request head (request line and headers, up to the blank line) at the
// start of `data`. Incomplete while the blank line has not come (and the
// bounds are not exceeded); Bad with the status to answer (400, 414, 431,
// 501, 505) otherwise.
struct HeadParse {
    enum Status { Incomplete, Complete, Bad } status = Incomplete;
    int httpStatus = 0;     // for Bad
    qsizetype length = 0;   // of the head, blank line included, for Complete
};
HeadParse ParseRequestHead(const QByteArray& data, const HttpLimits& limits, HttpRequest& out);
