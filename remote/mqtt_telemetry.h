#pragma once
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <deque>

#include "remote/bench_control.h"
#include "remote/mqtt_link.h"
#include "remote/mqtt_messages.h"

// The bench's MQTT topic tree under one prefix:
//   PREFIX/status                  "online" (retained), last will "offline"
//   PREFIX/<supply>/reading        every reading (QoS 0)
//   PREFIX/<supply>/state          retained, published when it changes
//   PREFIX/<supply>/event          the bench events (QoS 1)
//   PREFIX/event                   events of the bench itself (start, stop)
//   PREFIX/<supply>/set            JSON commands, only when switched on
//   PREFIX/<supply>/set/voltage    plain-value commands ("12.5", "on"/"off"),
//           .../set/current        only when switched on
//           .../set/output
//   PREFIX/<supply>/set/result     their answers
// A command the broker kept (sent with the retain flag) is never acted on:
// it is answered as refused and logged. Only the supplies of the bench get
// a state. While the broker is away readings are dropped and counted;
// events wait in a bounded queue (the oldest go first when it is full) and
// go out on reconnection, followed by every supply's state; what was lost
// is logged then. With discovery on, Home Assistant's configs (see
// mqtt_discovery.h) follow every supply's state.
class MqttTelemetry : public QObject {
    Q_OBJECT
public:
    struct Options {
        MqttTarget target;
        bool commands = false;
        int eventQueueLimit = 1000;
        // Home Assistant discovery under this prefix; none when empty.
        QString discoveryPrefix;
    };
    MqttTelemetry(BenchControl& bench, BenchEvents* events, Options options, QObject* parent = nullptr);
    // Says "offline" and disconnects.
    ~MqttTelemetry() override;

    bool start(QString* error);
    bool connected() const { return link_ && link_->isConnected(); }
    const QString& prefix() const { return options_.target.prefix; }
    qint64 droppedReadings() const { return droppedReadings_; }
    qint64 droppedEvents() const { return droppedEvents_; }
    int queuedEvents() const { return int(queued_.size()); }
    int runningCommands() const { return running_; }

    // Publishes one reading and, when it changed, the supply's state.
    void publishReading(const SupplyReading& reading);
    void publishEvent(const SupplyEvent& event);

signals:
    void connectedChanged(bool connected);
    // A set command was answered on its result topic.
    void commandAnswered(const QString& supply);

private:
    void linkChanged(bool connected);
    void publishState(const QString& supply, bool force);
    void checkGoneSupplies();
    void messageArrived(const QString& topic, const QByteArray& payload, bool retained);
    // `leaf`: empty for the JSON topic, else "voltage", "current", "output".
    void shelveAlarm(const QString& supply, const QByteArray& payload, bool retained);
    QCoro::Task<void> runCommand(QString supply, QString leaf, QByteArray payload, bool retained);
    void publishDiscovery(const QString& supply, bool force);
    void removeDiscovery(const QString& supply);
    QString topic(const QString& supply, const char* leaf) const;

    BenchControl& bench_;
    QPointer<BenchEvents> events_;
    Options options_;
    MqttLink* link_ = nullptr;
    QTimer goneTimer_;
    QHash<QString, QByteArray> lastState_; // the bench's supplies only
    QHash<QString, QByteArray> lastDiscovery_;
    std::deque<std::pair<QString, QByteArray>> queued_;
    qint64 droppedReadings_ = 0;
    qint64 droppedEvents_ = 0;
    qint64 reportedDrops_ = 0;
    qint64 reportedEventDrops_ = 0;
    int running_ = 0;
};
