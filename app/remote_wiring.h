#pragma once
#include <QObject>

#include <memory>

#include "app/remote_options.h"
#include "remote/remote_bench.h"

class CommandServer;
class MDIFrm;
class MqttTelemetry;
class QAction;
class Store;

// The remote interfaces of the running program: the bench they work on,
// which follows the consoles as the main window opens and closes them, the
// command server and MQTT telemetry as asked for at start-up, and the
// "Setup" menu entry that keeps the command server on across start-ups.
class RemoteWiring : public QObject {
    Q_OBJECT
public:
    RemoteWiring(MDIFrm& window, Store& store, BenchEvents* events, RemoteOptions options,
                 QObject* parent = nullptr);
    ~RemoteWiring() override;

    // Starts what was asked for; false (and the reason) when it cannot.
    bool start(QString* error);

    RemoteBench& bench() { return bench_; }
    CommandServer* server() const { return server_.get(); }
    MqttTelemetry* mqtt() const { return mqtt_.get(); }
    QAction* keepServerAction() const { return keepServer_; }

private:
    void keepServerToggled(bool keep);

    MDIFrm& window_;
    Store& store_;
    RemoteOptions options_;
    // The alarm engine as the remote interfaces see it (before the bench,
    // which refers to it).
    std::unique_ptr<AlarmSource> alarmSource_;
    RemoteBench bench_;
    std::unique_ptr<CommandServer> server_;
    std::unique_ptr<MqttTelemetry> mqtt_;
    QAction* keepServer_ = nullptr;
};
