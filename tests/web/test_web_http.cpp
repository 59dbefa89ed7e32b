// The web server's pure parts: the request head within its bounds, the
// paths that name the program's files (and those that must not), the tier a
// chart reads, and the token comparison.
#include <QtTest>

#include "web/http_request.h"
#include "web/web_auth.h"
#include "web/web_records.h"
#include "web/web_static.h"

class TestWebHttp : public QObject {
    Q_OBJECT
private slots:
    void head_data();
    void head();
    void headBounds();
    void staticPaths_data();
    void staticPaths();
    void tiers_data();
    void tiers();
    void recordQuery_data();
    void recordQuery();
    void secrets();
};

void TestWebHttp::head_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("status"); // 0 complete, -1 incomplete, else the error
    QTest::addColumn<QByteArray>("path");
    QTest::newRow("get") << QByteArray("GET /api/supplies?x=1 HTTP/1.1\r\nHost: a\r\n\r\n") << 0
                         << QByteArray("/api/supplies");
    QTest::newRow("1.0 without host") << QByteArray("GET / HTTP/1.0\r\n\r\n") << 0 << QByteArray("/");
    QTest::newRow("stray line ends first") << QByteArray("\r\nGET / HTTP/1.1\r\nHost: a\r\n\r\n") << 0 << QByteArray("/");
    QTest::newRow("not yet") << QByteArray("GET / HTTP/1.1\r\nHost: a\r\n") << -1 << QByteArray();
    QTest::newRow("1.1 without host") << QByteArray("GET / HTTP/1.1\r\n\r\n") << 400 << QByteArray();
    QTest::newRow("absolute form") << QByteArray("GET http://x/ HTTP/1.1\r\nHost: a\r\n\r\n") << 400 << QByteArray();
    QTest::newRow("bare LF") << QByteArray("GET / HTTP/1.1\nHost: a\r\n\r\n") << 400 << QByteArray();
    static constexpr char withNul[] = "GET /\0 HTTP/1.1\r\nHost: a\r\n\r\n";
    QTest::newRow("NUL") << QByteArray(withNul, sizeof withNul - 1) << 400 << QByteArray();
    QTest::newRow("folded header") << QByteArray("GET / HTTP/1.1\r\nHost: a\r\n b\r\n\r\n") << 400 << QByteArray();
    QTest::newRow("chunked body") << QByteArray("POST / HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\n")
                                  << 501 << QByteArray();
    QTest::newRow("two lengths") << QByteArray("POST / HTTP/1.1\r\nHost: a\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\n")
                                 << 400 << QByteArray();
    QTest::newRow("signed length") << QByteArray("POST / HTTP/1.1\r\nHost: a\r\nContent-Length: +5\r\n\r\n") << 400
                                   << QByteArray();
    QTest::newRow("HTTP/2") << QByteArray("GET / HTTP/2.0\r\nHost: a\r\n\r\n") << 505 << QByteArray();
}

void TestWebHttp::head()
{
    QFETCH(QByteArray, data);
    QFETCH(int, status);
    QFETCH(QByteArray, path);
    HttpRequest r;
    const HeadParse p = ParseRequestHead(data, HttpLimits(), r);
    if (status == 0) {
        QCOMPARE(p.status, HeadParse::Complete);
        QCOMPARE(r.path, path);
        QCOMPARE(p.length, data.size());
    } else if (status < 0) {
        QCOMPARE(p.status, HeadParse::Incomplete);
    } else {
        QCOMPARE(p.status, HeadParse::Bad);
        QCOMPARE(p.httpStatus, status);
    }
}

void TestWebHttp::headBounds()
{
    HttpLimits limits;
    HttpRequest r;
    // Headers past the count, a head past its size, and a request line
    // that never ends are all refused before the blank line comes.
    QByteArray many = "GET / HTTP/1.1\r\nHost: a\r\n";
    for (int i = 0; i < limits.maxHeaders; ++i)
        many += "X-" + QByteArray::number(i) + ": 1\r\n";
    QCOMPARE(ParseRequestHead(many + "\r\n", limits, r).httpStatus, 431);
    const QByteArray big = "GET / HTTP/1.1\r\nHost: a\r\nX: " + QByteArray(limits.maxHeadBytes, 'a');
    QCOMPARE(ParseRequestHead(big, limits, r).httpStatus, 431);
    const QByteArray longLine = "GET /" + QByteArray(limits.maxHeadBytes, 'a');
    QCOMPARE(ParseRequestHead(longLine, limits, r).httpStatus, 414);
    // Just inside the bounds is a request.
    QByteArray fits = "GET / HTTP/1.1\r\nHost: a\r\n";
    for (int i = 0; i < limits.maxHeaders - 1; ++i)
        fits += "X-" + QByteArray::number(i) + ": 1\r\n";
    QCOMPARE(ParseRequestHead(fits + "\r\n", limits, r).status, HeadParse::Complete);
}

void TestWebHttp::staticPaths_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QString>("resource"); // empty: refused; "chart": the system's Chart.js
    QTest::newRow("tiles") << QByteArray("/") << ":/web/index.html";
    QTest::newRow("supply") << QByteArray("/supply/slot-03") << ":/web/supply.html";
    QTest::newRow("single") << QByteArray("/supply/single") << ":/web/supply.html";
    QTest::newRow("alarms") << QByteArray("/alarms") << ":/web/alarms.html";
    QTest::newRow("script") << QByteArray("/static/app.js") << ":/web/app.js";
    QTest::newRow("vendor") << QByteArray("/static/vendor/chart.js") << "chart";
    QTest::newRow("climb") << QByteArray("/static/../web_server.cpp") << "";
    QTest::newRow("climb in supply") << QByteArray("/supply/..") << "";
    QTest::newRow("encoded dots") << QByteArray("/static/%2e%2e/x") << "";
    QTest::newRow("encoded slash") << QByteArray("/static/..%2fx") << "";
    QTest::newRow("backslash") << QByteArray("/static/..\\x") << "";
    QTest::newRow("encoded backslash") << QByteArray("/static/..%5cx") << "";
    QTest::newRow("hidden") << QByteArray("/static/.htaccess") << "";
    QTest::newRow("subfolder") << QByteArray("/static/a/b.js") << "";
    QTest::newRow("listing") << QByteArray("/static/") << "";
    QTest::newRow("supply subpath") << QByteArray("/supply/a/b") << "";
    QTest::newRow("other") << QByteArray("/etc/passwd") << "";
    QTest::newRow("trailing slash") << QByteArray("/alarms/") << "";
}

void TestWebHttp::staticPaths()
{
    QFETCH(QByteArray, path);
    QFETCH(QString, resource);
    const std::optional<StaticFile> f = StaticFileFor(path);
    if (resource.isEmpty()) {
        QVERIFY2(!f, path.constData());
        return;
    }
    QVERIFY(f);
    if (resource == QLatin1String("chart"))
        QVERIFY(f->vendorChart);
    else
        QCOMPARE(f->resource, resource);
}

void TestWebHttp::tiers_data()
{
    QTest::addColumn<qint64>("spanMs");
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("tier");
    const qint64 hour = 3600 * 1000;
    QTest::newRow("15 min: readings") << hour / 4 << 600 << 0;
    QTest::newRow("1 h: readings") << hour << 600 << 0;
    QTest::newRow("24 h: minutes") << 24 * hour << 600 << 60;
    QTest::newRow("7 days: 10 minutes") << 7 * 24 * hour << 600 << 600;
    QTest::newRow("a year: hours") << 365 * 24 * hour << 600 << 3600;
    QTest::newRow("no points: readings") << 7 * 24 * hour << 0 << 0;
}

void TestWebHttp::tiers()
{
    QFETCH(qint64, spanMs);
    QFETCH(int, points);
    QFETCH(int, tier);
    QCOMPARE(TierForPoints(spanMs, points), tier);
}

void TestWebHttp::recordQuery_data()
{
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<bool>("usable");
    QTest::addColumn<qint64>("from");
    QTest::addColumn<qint64>("to"); // inclusive
    QTest::newRow("ms") << QByteArray("supply=3&from=1000&to=2000") << true << qint64(1000) << qint64(1999);
    QTest::newRow("relative") << QByteArray("supply=slot-03&from=-2h&to=now") << true
                              << qint64(10'000'000 - 7'200'000) << qint64(9'999'999);
    QTest::newRow("default hour") << QByteArray("supply=single") << true << qint64(10'000'000 - 3'600'000)
                                  << qint64(9'999'999);
    QTest::newRow("no supply") << QByteArray("from=1000") << false << qint64(0) << qint64(0);
    QTest::newRow("empty range") << QByteArray("supply=1&from=2000&to=2000") << false << qint64(0) << qint64(0);
    QTest::newRow("bad time") << QByteArray("supply=1&from=yesterday") << false << qint64(0) << qint64(0);
    QTest::newRow("points without json") << QByteArray("supply=1&points=600") << false << qint64(0) << qint64(0);
    QTest::newRow("points too many") << QByteArray("supply=1&format=json&points=100000") << false << qint64(0)
                                     << qint64(0);
}

void TestWebHttp::recordQuery()
{
    QFETCH(QByteArray, query);
    QFETCH(bool, usable);
    QString why;
    const std::optional<RecordQuery> q = ParseRecordQuery(query, false, 10'000'000, &why);
    QCOMPARE(q.has_value(), usable);
    if (!usable) {
        QVERIFY(!why.isEmpty());
        return;
    }
    QFETCH(qint64, from);
    QFETCH(qint64, to);
    QCOMPARE(q->from, from);
    QCOMPARE(q->to, to);
    QVERIFY(q->supply == QLatin1String("slot-03") || q->supply == QLatin1String("single"));
}

void TestWebHttp::secrets()
{
    QVERIFY(WebAuth::SameSecret("s3cret", "s3cret"));
    QVERIFY(!WebAuth::SameSecret("s3cret", "s3cres"));
    QVERIFY(!WebAuth::SameSecret("s3cret", "s3cret0"));
    QVERIFY(!WebAuth::SameSecret("s3cret", ""));
    QVERIFY(!WebAuth::SameSecret(QByteArray("a\0b", 3), "a"));
    // A client is refused for a while after enough failures, others not.
    WebAuth auth(QStringLiteral("s3cret"));
    const QHostAddress a(QStringLiteral("10.0.0.1")), b(QStringLiteral("10.0.0.2"));
    for (int i = 0; i < WebAuth::MaxFailures; ++i) {
        QVERIFY(!auth.blocked(a, 1000));
        auth.recordFailure(a, 1000);
    }
    QVERIFY(auth.blocked(a, 1000));
    QVERIFY(!auth.blocked(b, 1000));
    QVERIFY(!auth.blocked(a, 1000 + WebAuth::BlockMs));
    QVERIFY(auth.login("wrong", QString(), 1000).isEmpty());
    QCOMPARE(auth.login("s3cret", QString(), 1000).size(), 64);
}

QTEST_GUILESS_MAIN(TestWebHttp)
#include "test_web_http.moc"
