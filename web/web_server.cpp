#include "web/web_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimer>
#include <QWebSocket>

#include "common/bench_events.h"
#include "web/http_server.h"
#include "web/web_bench.h"
#include "web/web_export.h"
#include "web/web_live.h"
#include "web/web_records.h"

#ifndef KRN_CHARTJS_PATH
#define KRN_CHARTJS_PATH "/usr/share/javascript/chart.js/chart.min.js"
#endif

namespace {

const QByteArray kCsp = "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:; "
                        "connect-src 'self'; frame-ancestors 'none'; base-uri 'none'; form-action 'self'";

QByteArray Compact(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

HttpResponse Json(int status, const QByteArray& body, HttpHeaders headers = {})
{
    headers.append({QByteArray("Cache-Control"), QByteArray("no-store")});
    return HttpResponse{status, "application/json", body, headers};
}

HttpResponse Problem(int status, const QString& message)
{
    return Json(status, Compact({{QStringLiteral("ok"), false}, {QStringLiteral("message"), message}}));
}

bool IsJson(const HttpRequest& request)
{
    const QByteArray type = request.header("content-type").split(';').front().trimmed().toLower();
    return type == "application/json";
}

// The host part of a Host header: "127.0.0.1:8080" -> "127.0.0.1",
// "[::1]:8080" -> "::1".
QString HostPart(const QByteArray& host)
{
    QString h = QString::fromLatin1(host).trimmed().toLower();
    if (h.startsWith(QLatin1Char('['))) {
        const qsizetype end = h.indexOf(QLatin1Char(']'));
        return end < 0 ? QString() : h.mid(1, end - 1);
    }
    const qsizetype colon = h.lastIndexOf(QLatin1Char(':'));
    return colon < 0 ? h : h.left(colon);
}

// A setting or acknowledgement, finished when the bench has answered.
QCoro::Task<void> AnswerSet(QPointer<HttpConnection> connection, QPointer<WebBench> bench, QString supply,
                            QByteArray body)
{
    if (!bench)
        co_return;
    const WebSetAnswer answer = co_await bench->set(supply, body);
    if (connection)
        connection->respond(Json(answer.httpStatus, answer.json));
}

} // namespace

WebServer::WebServer(BenchControl& bench, BenchEvents* events, WebOptions options, QObject* parent)
    : QObject(parent), options_(std::move(options)), auth_(options_.token),
      files_(options_.chartJsPath.isEmpty() ? QStringLiteral(KRN_CHARTJS_PATH) : options_.chartJsPath),
      bench_(std::make_unique<WebBench>(bench, events)), http_(std::make_unique<HttpServer>(options_.limits)),
      live_(std::make_unique<LiveClients>(options_.liveBacklogBytes, options_.liveBacklogMessages))
{
    http_->setCommonHeaders({{"Content-Security-Policy", kCsp},
                             {"X-Content-Type-Options", "nosniff"},
                             {"Referrer-Policy", "no-referrer"}});
    http_->setHandler([this](HttpConnection* c, const HttpRequest& r) { handle(c, r); });
    connect(http_.get(), &HttpServer::webSocketConnected, live_.get(), &LiveClients::add);
    connect(bench_.get(), &WebBench::live, live_.get(), &LiveClients::send);
    bench_->setStreaming(false);
    connect(live_.get(), &LiveClients::countChanged, bench_.get(), [this](int n) { bench_->setStreaming(n > 0); });
}

WebServer::~WebServer()
{
    // The sockets go before the bench that feeds them.
    live_.reset();
    http_.reset();
}

bool WebServer::listen(QString* error)
{
    if (options_.token.isEmpty() && !IsLoopbackOnly(options_.address.host)) {
        *error = QStringLiteral("the web server on %1 is reachable beyond this machine: give it a token "
                                "(--http-token or KRN_HTTP_TOKEN)")
                     .arg(options_.address.text());
        return false;
    }
    QString why;
    if (!http_->listen(options_.address.host, options_.address.port, &why)) {
        *error = QStringLiteral("the web server cannot listen on %1: %2").arg(options_.address.text(), why);
        return false;
    }
    return true;
}

quint16 WebServer::port() const
{
    return http_->port();
}

int WebServer::liveClients() const
{
    return live_->count();
}

bool WebServer::hostAllowed(const HttpRequest& request) const
{
    // Without a token only this machine's own names reach the server: a
    // page of another site whose name was made to point here (DNS
    // rebinding) carries its own name in Host.
    if (auth_.required())
        return true;
    if (request.minorVersion == 0 && !request.hasHeader("host"))
        return true;
    const QString host = HostPart(request.header("host"));
    return host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1") || host == QLatin1String("::1") ||
           QHostAddress(host).isLoopback() || (!host.isEmpty() && QHostAddress(host) == options_.address.host);
}

bool WebServer::originAllowed(const HttpRequest& request) const
{
    // A browser names the page's site in Origin on every POST and WebSocket;
    // only the server's own pages may act.
    if (!request.hasHeader("origin"))
        return true;
    const QByteArray origin = request.header("origin");
    return origin == "http://" + request.header("host");
}

void WebServer::handle(HttpConnection* connection, const HttpRequest& request)
{
    if (!hostAllowed(request)) {
        connection->respond(Problem(403, QStringLiteral("unknown host name; use this machine's address")));
        return;
    }
    if (request.path == "/api" || request.path.startsWith("/api/")) {
        handleApi(connection, request);
        return;
    }
    serveStatic(connection, request);
}

void WebServer::serveStatic(HttpConnection* connection, const HttpRequest& request)
{
    const HttpResponse notFound{404, "text/plain; charset=utf-8", "404 Not Found\n", {}};
    if (request.method != "GET" && request.method != "HEAD") {
        connection->respond(HttpResponse{405, "text/plain; charset=utf-8", "405 Method Not Allowed\n",
                                         {{"Allow", "GET, HEAD"}}});
        return;
    }
    const std::optional<StaticFile> file = StaticFileFor(request.path);
    if (!file) {
        connection->respond(notFound);
        return;
    }
    const std::optional<QByteArray> bytes = files_.read(*file);
    if (!bytes) {
        if (file->vendorChart)
            connection->respond(HttpResponse{503, "text/plain; charset=utf-8",
                                             "503 Chart.js is not installed (Debian package libjs-chart.js)\n", {}});
        else
            connection->respond(notFound);
        return;
    }
    connection->respond(HttpResponse{200, ContentTypeFor(file->vendorChart ? QStringLiteral("chart.js") : file->resource),
                                     *bytes, {}});
}

void WebServer::refuseCredentials(HttpConnection* connection)
{
    // A wrong token is answered late, so guessing is slow, and counted.
    auth_.recordFailure(connection->peer(), BenchNowMs());
    QPointer<HttpConnection> c(connection);
    QTimer::singleShot(options_.failureDelayMs, connection, [c] {
        if (c)
            c->respond(Problem(401, QStringLiteral("wrong token")));
    });
}

void WebServer::login(HttpConnection* connection, const HttpRequest& request)
{
    if (!auth_.required()) {
        connection->respond(Json(204, {}));
        return;
    }
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    const QByteArray token = body.value(QStringLiteral("token")).toString().toUtf8();
    const QByteArray session = auth_.login(token, body.value(QStringLiteral("name")).toString(), BenchNowMs());
    if (session.isEmpty()) {
        refuseCredentials(connection);
        return;
    }
    connection->respond(Json(204, {}, {{"Set-Cookie", "krn_session=" + session + "; HttpOnly; SameSite=Strict; Path=/"}}));
}

void WebServer::handleApi(HttpConnection* connection, const HttpRequest& request)
{
    const QByteArray& path = request.path;
    const QByteArray& method = request.method;
    const bool post = method == "POST";
    const qint64 now = BenchNowMs();
    if (post || request.isWebSocketUpgrade()) {
        if (!originAllowed(request)) {
            connection->respond(Problem(403, QStringLiteral("a request from another site")));
            return;
        }
    }
    if (post && !IsJson(request)) {
        connection->respond(Problem(415, QStringLiteral("a POST carries Content-Type: application/json")));
        return;
    }
    if (path == "/api/session" && method == "GET") {
        const bool authenticated = auth_.user(request).has_value();
        connection->respond(Json(200, Compact({{QStringLiteral("auth_required"), auth_.required()},
                                               {QStringLiteral("authenticated"), authenticated},
                                               {QStringLiteral("control"), options_.control && authenticated}})));
        return;
    }
    if (auth_.blocked(connection->peer(), now)) {
        connection->respond(Problem(429, QStringLiteral("too many wrong tokens from this address; wait a minute")));
        return;
    }
    if (path == "/api/login" && post) {
        login(connection, request);
        return;
    }
    if (path == "/api/logout" && post) {
        auth_.logout(request);
        connection->respond(
            Json(204, {}, {{"Set-Cookie", "krn_session=; HttpOnly; SameSite=Strict; Path=/; Max-Age=0"}}));
        return;
    }
    const std::optional<QString> user = auth_.user(request);
    if (!user) {
        if (WebAuth::presentsCredentials(request))
            refuseCredentials(connection);
        else
            connection->respond(Problem(401, QStringLiteral("the token is needed (POST /api/login)")));
        return;
    }
    if (path == "/api/live") {
        if (!request.isWebSocketUpgrade()) {
            connection->respond(Problem(400, QStringLiteral("a WebSocket is expected here")));
            return;
        }
        connection->acceptWebSocket();
        return;
    }
    if (method == "GET" || method == "HEAD") {
        if (path == "/api/supplies") {
            connection->respond(Json(200, QJsonDocument(bench_->allSupplies()).toJson(QJsonDocument::Compact)));
            return;
        }
        if (path == "/api/alarms") {
            connection->respond(Json(200, QJsonDocument(bench_->alarms()).toJson(QJsonDocument::Compact)));
            return;
        }
        if (path == "/api/readings" || path == "/api/events") {
            streamRecords(connection, request, path == "/api/events");
            return;
        }
    }
    static const QRegularExpression setPath(QStringLiteral("^/api/supplies/([A-Za-z0-9._-]{1,64})/set$"));
    const QRegularExpressionMatch set = setPath.match(QString::fromLatin1(path));
    const bool acknowledge = path == "/api/alarms/acknowledge";
    if (set.hasMatch() || acknowledge) {
        if (!post) {
            connection->respond(Problem(405, QStringLiteral("POST")));
            return;
        }
        if (!options_.control) {
            connection->respond(Problem(403, QStringLiteral("control is off (--http-control)")));
            return;
        }
        if (acknowledge) {
            const QJsonValue alarm = QJsonDocument::fromJson(request.body).object().value(QStringLiteral("alarm"));
            if (!alarm.isString() && !alarm.isDouble()) {
                connection->respond(Problem(400, QStringLiteral("{\"alarm\": id, text or \"\" for all}")));
                return;
            }
            const QString which = alarm.isDouble() ? QString::number(alarm.toInt()) : alarm.toString();
            const int n = bench_->acknowledge(which, *user);
            connection->respond(Json(200, Compact({{QStringLiteral("ok"), true}, {QStringLiteral("acknowledged"), n}})));
            return;
        }
        AnswerSet(QPointer<HttpConnection>(connection), QPointer<WebBench>(bench_.get()), set.captured(1),
                  request.body);
        return;
    }
    connection->respond(Problem(404, QStringLiteral("no such path")));
}

void WebServer::streamRecords(HttpConnection* connection, const HttpRequest& request, bool events)
{
    QString why;
    const std::optional<RecordQuery> query = ParseRecordQuery(request.query, events, BenchNowMs(), &why);
    if (!query) {
        connection->respond(Problem(400, why));
        return;
    }
    HttpHeaders headers{{"Cache-Control", "no-store"}};
    QByteArray type = "application/json";
    if (!query->json) {
        type = "text/csv; charset=utf-8";
        headers.append({"Content-Disposition", "attachment; filename=\"" + query->supply.toLatin1() + ".csv\""});
    } else if (!events) {
        headers.append({"X-KRN-Tier", QByteArray::number(TierForPoints(query->to - query->from + 1, query->points))});
    }
    const QString folder = options_.recordFolder;
    const RecordQuery q = *query;
    ExportStream::Producer produce = [folder, q, events](QIODevice& out, ExportRefusal& refusal) {
        return events ? WriteEvents(folder, q, out, refusal) : WriteReadings(folder, q, out, refusal);
    };
    auto* stream = new ExportStream(connection, type, headers, std::move(produce), this);
    stream->start();
}
