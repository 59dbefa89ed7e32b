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
//   PREFIX/<supply>/set            commands, only when switched on
//   PREFIX/<supply>/set/result     their answers
// While the broker is away readings are dropped and counted; events wait in
// a bounded queue (the oldest go first when it is full) and go out on
// reconnection, followed by every supply's state.
class MqttTelemetry : public QObject {
    Q_OBJECT
public:
    struct Options {
        MqttTarget target;
        bool commands = false;
        int eventQueueLimit = 1000;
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
    void messageArrived(const QString& topic, const QByteArray& payload);
    QCoro::Task<void> runCommand(QString supply, QByteArray payload);
    QString topic(const QString& supply, const char* leaf) const;

    BenchControl& bench_;
    QPointer<BenchEvents> events_;
    Options options_;
    MqttLink* link_ = nullptr;
    QTimer goneTimer_;
    QHash<QString, QByteArray> lastState_;
    std::deque<std::pair<QString, QByteArray>> queued_;
    qint64 droppedReadings_ = 0;
    qint64 droppedEvents_ = 0;
    qint64 reportedDrops_ = 0;
    int running_ = 0;
};
