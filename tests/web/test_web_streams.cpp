// The web server's streams over real loopback sockets, in process: the
// live stream keeps every message in order for a reader that keeps up and
// drops one that does not before its backlog passes the bound; a streamed
// answer holds only a bounded part of what it makes while its client
// reads slowly, and arrives whole; pipelined requests are answered in
// order, one connection each.
#include <QTcpSocket>
#include <QWebSocket>
#include <QtTest>

#include <atomic>

#include "web/http_server.h"
#include "web/web_export.h"
#include "web/web_live.h"

namespace {

// A WebSocket client that reads nothing once the handshake is done: its
// socket takes a byte at most, so the kernel's buffers fill and the
// server's backlog grows.
class StalledClient {
public:
    bool open(quint16 port)
    {
        socket_.connectToHost(QHostAddress::LocalHost, port);
        if (!socket_.waitForConnected(5000))
            return false;
        socket_.write("GET /live HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                      "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
        QByteArray head;
        if (!QTest::qWaitFor([&] { head += socket_.readAll(); return head.contains("\r\n\r\n"); }, 5000))
            return false;
        socket_.setReadBufferSize(1);
        return head.startsWith("HTTP/1.1 101");
    }
    // Reads again: what the kernel held, then the server's close.
    void resume()
    {
        socket_.setReadBufferSize(0);
        socket_.readAll();
    }
    bool closedByServer()
    {
        socket_.readAll();
        return socket_.state() == QAbstractSocket::UnconnectedState;
    }

private:
    QTcpSocket socket_;
};

// Answers an HTTP request on one connection: the request's bytes out, the
// answers' bytes back until `done` says they are complete.
QByteArray Exchange(quint16 port, const QByteArray& requests, const std::function<bool(const QByteArray&)>& done)
{
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    if (!s.waitForConnected(5000))
        return {};
    s.write(requests);
    QByteArray got;
    QTest::qWaitFor(
        [&] {
            got += s.readAll();
            return done(got) || s.state() == QAbstractSocket::UnconnectedState;
        },
        10000);
    return got + s.readAll();
}

} // namespace

class TestWebStreams : public QObject {
    Q_OBJECT
private slots:
    void slowLiveReaderIsDroppedOthersKeepOrder();
    void streamedAnswerIsBoundedAndWhole();
    void pipelinedRequestsInOrder();
};

void TestWebStreams::slowLiveReaderIsDroppedOthersKeepOrder()
{
    HttpServer http;
    LiveClients live(1024 * 1024, 2000);
    http.setHandler([](HttpConnection* c, const HttpRequest& r) {
        if (r.isWebSocketUpgrade())
            c->acceptWebSocket();
        else
            c->respond(HttpResponse{404, "text/plain", "no\n", {}});
    });
    QObject::connect(&http, &HttpServer::webSocketConnected, &live, &LiveClients::add);
    QString error;
    QVERIFY2(http.listen(QHostAddress::LocalHost, 0, &error), qPrintable(error));

    QWebSocket fast;
    QList<int> received;
    connect(&fast, &QWebSocket::textMessageReceived, this,
            [&received](const QString& m) { received << m.section(QLatin1Char(' '), 0, 0).toInt(); });
    fast.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/live").arg(http.port())));
    StalledClient slow;
    QVERIFY(slow.open(http.port()));
    QTRY_COMPARE_WITH_TIMEOUT(live.count(), 2, 5000);
    QSignalSpy dropped(&live, &LiveClients::dropped);

    // Far more than the kernel's buffers and the bound together.
    const QByteArray pad(4000, 'x');
    const int total = 6000;
    // The fast reader takes each batch before the next; the stalled one
    // takes nothing.
    for (int i = 0; i < total; ++i) {
        live.send(QByteArray::number(i) + ' ' + pad);
        if (i % 100 == 99)
            QVERIFY(QTest::qWaitFor([&] { return received.size() == i + 1; }, 10000));
    }
    QTRY_COMPARE_WITH_TIMEOUT(dropped.count(), 1, 10000);
    slow.resume();
    QTRY_VERIFY_WITH_TIMEOUT(slow.closedByServer(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(received.size(), total, 20000);
    for (int i = 0; i < total; ++i)
        QCOMPARE(received[i], i);
    QCOMPARE(live.count(), 1);
}

void TestWebStreams::streamedAnswerIsBoundedAndWhole()
{
    HttpServer http;
    // 64 MiB made by a producer thread, in 64 KiB writes of a known pattern.
    const qint64 total = 64LL * 1024 * 1024;
    std::atomic<qint64> made{0};
    http.setHandler([&](HttpConnection* c, const HttpRequest&) {
        auto* stream = new ExportStream(
            c, "text/csv", {},
            [&made, total](QIODevice& out, ExportRefusal&) {
                QByteArray block(64 * 1024, 'a');
                for (qint64 at = 0; at < total; at += block.size()) {
                    block[0] = char('a' + (at / block.size()) % 26);
                    if (out.write(block) != block.size())
                        return false;
                    made += block.size();
                }
                return true;
            },
            &http);
        stream->start();
    });
    QString error;
    QVERIFY2(http.listen(QHostAddress::LocalHost, 0, &error), qPrintable(error));

    QTcpSocket client;
    client.setReadBufferSize(64 * 1024);
    client.connectToHost(QHostAddress::LocalHost, http.port());
    QVERIFY(client.waitForConnected(5000));
    client.write("GET /export HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    // The client reads nothing for a while: the producer waits on it.
    QTest::qWait(1500);
    const qint64 aheadWhileStalled = made;
    QVERIFY2(aheadWhileStalled < total / 4, qPrintable(QString::number(aheadWhileStalled)));

    // Then it reads everything: chunked, whole, in order.
    client.setReadBufferSize(0);
    QByteArray body;
    QByteArray pending;
    bool ended = false;
    bool headRead = false;
    qint64 blocks = 0;
    bool inOrder = true;
    (void)QTest::qWaitFor(
        [&] {
            pending += client.readAll();
            if (!headRead) {
                const qsizetype end = pending.indexOf("\r\n\r\n");
                if (end < 0)
                    return false;
                if (!pending.startsWith("HTTP/1.1 200") || !pending.left(end).contains("Transfer-Encoding: chunked"))
                    return true;
                pending.remove(0, end + 4);
                headRead = true;
            }
            for (;;) {
                const qsizetype eol = pending.indexOf("\r\n");
                if (eol < 0)
                    return false;
                bool ok = false;
                const qint64 n = pending.left(eol).toLongLong(&ok, 16);
                if (!ok)
                    return true;
                if (pending.size() < eol + 2 + n + 2)
                    return false;
                if (n == 0) {
                    ended = true;
                    return true;
                }
                body += pending.mid(eol + 2, n);
                pending.remove(0, eol + 2 + n + 2);
                while (body.size() >= 64 * 1024) {
                    inOrder = inOrder && body[0] == char('a' + blocks % 26);
                    body.remove(0, 64 * 1024);
                    ++blocks;
                }
            }
        },
        60000);
    QVERIFY2(ended, qPrintable(QStringLiteral("%1 blocks read, %2 bytes made").arg(blocks).arg(qint64(made))));
    QVERIFY(inOrder);
    QCOMPARE(blocks * 64 * 1024 + body.size(), total);
}

void TestWebStreams::pipelinedRequestsInOrder()
{
    HttpServer http;
    int later = 0;
    http.setHandler([&later](HttpConnection* c, const HttpRequest& r) {
        // The first answer comes late; the second may not overtake it.
        QPointer<HttpConnection> p(c);
        const QByteArray body = r.path + '\n';
        if (r.path == "/slow")
            QTimer::singleShot(200, c, [p, body, &later] {
                ++later;
                if (p)
                    p->respond(HttpResponse{200, "text/plain", body, {}});
            });
        else
            c->respond(HttpResponse{200, "text/plain", body, {}});
    });
    http.setCommonHeaders({{"X-Content-Type-Options", "nosniff"}});
    QString error;
    QVERIFY2(http.listen(QHostAddress::LocalHost, 0, &error), qPrintable(error));

    const QByteArray got = Exchange(http.port(),
                                    "GET /slow HTTP/1.1\r\nHost: a\r\n\r\nGET /fast HTTP/1.1\r\nHost: a\r\n\r\n"
                                    "HEAD /head HTTP/1.1\r\nHost: a\r\n\r\n",
                                    [](const QByteArray& g) { return g.count("HTTP/1.1 200") == 3; });
    QCOMPARE(later, 1);
    QCOMPARE(got.count("HTTP/1.1 200 OK"), 3);
    QVERIFY(got.indexOf("/slow\n") < got.indexOf("/fast\n"));
    QVERIFY2(!got.contains("/head\n"), got.constData()); // HEAD: the head alone
    QCOMPARE(got.count("X-Content-Type-Options: nosniff"), 3);

    // HTTP/1.0 is answered and closed; a bad request is answered and closed.
    const QByteArray old = Exchange(http.port(), "GET /old HTTP/1.0\r\n\r\n", [](const QByteArray&) { return false; });
    QVERIFY(old.startsWith("HTTP/1.1 200") && old.contains("Connection: close") && old.endsWith("/old\n"));
    const QByteArray bad = Exchange(http.port(), "BREW /pot HTCPCP/1.0\r\n\r\n", [](const QByteArray&) { return false; });
    QVERIFY2(bad.startsWith("HTTP/1.1 400") && bad.contains("Connection: close"), bad.constData());
}

QTEST_GUILESS_MAIN(TestWebStreams)
#include "test_web_streams.moc"
