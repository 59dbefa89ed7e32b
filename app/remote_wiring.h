#pragma once
#include <QObject>

#include <memory>

#include "remote/consoles/remote_options.h"
#include "remote/consoles/remote_interfaces.h"

class MDIFrm;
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

    RemoteBench& bench() { return interfaces_.bench(); }
    CommandServer* server() const { return interfaces_.server(); }
    MqttTelemetry* mqtt() const { return interfaces_.mqtt(); }
    QAction* keepServerAction() const { return keepServer_; }

private:
    void keepServerToggled(bool keep);

    MDIFrm& window_;
    Store& store_;
    // The alarm engine as the remote interfaces see it (before the
    // interfaces, whose bench refers to it).
    std::unique_ptr<AlarmSource> alarmSource_;
    RemoteInterfaces interfaces_;
    QAction* keepServer_ = nullptr;
};
