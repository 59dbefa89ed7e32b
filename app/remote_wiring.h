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
// command server, MQTT telemetry and the web server as asked for at
// start-up, and the "Setup" menu entries that keep the command server and
// the web server on across start-ups.
class RemoteWiring : public QObject {
    Q_OBJECT
public:
    RemoteWiring(MDIFrm& window, Store& store, BenchEvents* events, RemoteOptions options,
                 QObject* parent = nullptr);
    ~RemoteWiring() override;

    // The recording the web server's history reads (before start()).
    void setRecordFolder(const QString& folder) { interfaces_.setRecordFolder(folder); }
    // Starts what was asked for; false (and the reason) when it cannot.
    bool start(QString* error);

    RemoteBench& bench() { return interfaces_.bench(); }
    CommandServer* server() const { return interfaces_.server(); }
    MqttTelemetry* mqtt() const { return interfaces_.mqtt(); }
    QAction* keepServerAction() const { return keepServer_; }
    QAction* keepWebServerAction() const { return keepWebServer_; }

private:
    void keepServerToggled(bool keep);
    void keepWebServerToggled(bool keep);

    MDIFrm& window_;
    Store& store_;
    // The alarm engine as the remote interfaces see it (before the
    // interfaces, whose bench refers to it).
    std::unique_ptr<AlarmSource> alarmSource_;
    RemoteInterfaces interfaces_;
    QAction* keepServer_ = nullptr;
    QAction* keepWebServer_ = nullptr;
};
