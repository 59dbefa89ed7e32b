#pragma once
#include <QObject>

#include <memory>

#include "remote/consoles/remote_options.h"
#include "remote/remote_bench.h"

class CommandServer;
class MqttTelemetry;

// The remote interfaces over one bench, without widgets: the bench model
// the consoles' adapters attach to, and the command server and MQTT
// telemetry as the options ask. The GUI and the bench service both start
// them through this.
class RemoteInterfaces : public QObject {
public:
    // `product` and `version` go into the command server's identity.
    RemoteInterfaces(BenchEvents* events, RemoteOptions options, QString product, QString version,
                     QObject* parent = nullptr);
    ~RemoteInterfaces() override;

    // Starts what was asked for; false (and the reason) when it cannot.
    bool start(QString* error);

    RemoteBench& bench() { return bench_; }
    const RemoteOptions& options() const { return options_; }
    CommandServer* server() const { return server_.get(); }
    MqttTelemetry* mqtt() const { return mqtt_.get(); }

private:
    RemoteOptions options_;
    QString product_;
    QString version_;
    RemoteBench bench_;
    std::unique_ptr<CommandServer> server_;
    std::unique_ptr<MqttTelemetry> mqtt_;
};
