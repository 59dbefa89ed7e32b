#pragma once
#include <QObject>
#include <QString>

#include <memory>

#include "remote/server_address.h"
#include "web/http_request.h"
#include "web/web_auth.h"
#include "web/web_static.h"

class BenchControl;
class BenchEvents;
class HttpConnection;
class HttpServer;
class LiveClients;
class WebBench;

struct WebOptions {
    ServerAddress address;
    QString token;         // empty: no token (loopback only)
    bool control = false;  // settings and acknowledgement from the browser
    QString recordFolder;  // empty: no history
    HttpLimits limits;
    qint64 liveBacklogBytes = 1024 * 1024;
    int liveBacklogMessages = 2000;
    int failureDelayMs = 1000;
    QString chartJsPath;   // empty: the system package's file
};

// The bench in a browser: the pages, the API and the live stream, over the
// bench the remote interfaces work on (see docs/web.md for the paths).
class WebServer : public QObject {
    Q_OBJECT
public:
    WebServer(BenchControl& bench, BenchEvents* events, WebOptions options, QObject* parent = nullptr);
    ~WebServer() override;

    // Refuses an address beyond loopback without a token.
    bool listen(QString* error);
    quint16 port() const;
    const WebOptions& options() const { return options_; }
    int liveClients() const;

private:
    void handle(HttpConnection* connection, const HttpRequest& request);
    void handleApi(HttpConnection* connection, const HttpRequest& request);
    void serveStatic(HttpConnection* connection, const HttpRequest& request);
    void login(HttpConnection* connection, const HttpRequest& request);
    void refuseCredentials(HttpConnection* connection);
    void streamRecords(HttpConnection* connection, const HttpRequest& request, bool events);
    bool hostAllowed(const HttpRequest& request) const;
    bool originAllowed(const HttpRequest& request) const;

    WebOptions options_;
    WebAuth auth_;
    StaticFiles files_;
    std::unique_ptr<WebBench> bench_;
    std::unique_ptr<HttpServer> http_;
    std::unique_ptr<LiveClients> live_;
};
