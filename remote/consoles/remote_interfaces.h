#pragma once
#include <QObject>

#include <memory>

#include "remote/consoles/remote_options.h"
#include "remote/remote_bench.h"

class CommandServer;
class MqttTelemetry;
class WebServer;

// The remote interfaces over one bench, without widgets: the bench model
// the consoles' adapters attach to, and the command server, MQTT telemetry
// and the web server as the options ask. The GUI and the bench service both start
// them through this.
class RemoteInterfaces : public QObject {
public:
    // `product` and `version` go into the command server's identity.
    RemoteInterfaces(BenchEvents* events, RemoteOptions options, QString product, QString version,
                     QObject* parent = nullptr);
    ~RemoteInterfaces() override;

    // The recording the web server's history reads (before start()).
    void setRecordFolder(const QString& folder) { recordFolder_ = folder; }
    // Starts what was asked for; false (and the reason) when it cannot.
    bool start(QString* error);

    RemoteBench& bench() { return bench_; }
    const RemoteOptions& options() const { return options_; }
    CommandServer* server() const { return server_.get(); }
    MqttTelemetry* mqtt() const { return mqtt_.get(); }
    WebServer* web() const { return web_.get(); }

private:
    RemoteOptions options_;
    QString product_;
    QString version_;
    RemoteBench bench_;
    std::unique_ptr<CommandServer> server_;
    std::unique_ptr<MqttTelemetry> mqtt_;
    QString recordFolder_;
    std::unique_ptr<WebServer> web_;
};
