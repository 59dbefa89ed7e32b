#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include "remote/mqtt_target.h"

struct mosquitto;

// One connection to an MQTT broker through libmosquitto. The library's
// network loop runs on its own thread (it reconnects by itself, with a
// back-off from 1 s doubling to 30 s); what it reports reaches this object's
// thread through queued calls, so the signals are emitted there.
class MqttLink : public QObject {
    Q_OBJECT
public:
    struct Will {
        QString topic;
        QByteArray payload;
    };
    MqttLink(MqttTarget target, QString clientId, Will will, QObject* parent = nullptr);
    // Stops the network thread; stop() first for a clean goodbye.
    ~MqttLink() override;

    // Starts connecting; a broker that is not there yet is tried again.
    bool start(QString* error);
    // Publishes `goodbye` (retained) on the will's topic, then disconnects.
    void stop(const QByteArray& goodbye);
    bool isConnected() const { return connected_; }

    // False when not connected or the library refused it.
    bool publish(const QString& topic, const QByteArray& payload, int qos, bool retain);
    bool subscribe(const QString& pattern, int qos);

signals:
    void connectedChanged(bool connected);
    // `retained`: the broker kept it from before (a retained message, sent
    // on subscribing), not a publish of now.
    void messageArrived(const QString& topic, const QByteArray& payload, bool retained);

private:
    static void onConnect(mosquitto*, void* self, int rc);
    static void onDisconnect(mosquitto*, void* self, int rc);
    static void onMessage(mosquitto*, void* self, const struct mosquitto_message* message);
    void setConnected(bool connected, int rc);
    // The first connection: tried from here until the broker takes it (the
    // library's own reconnection starts with its network thread).
    void tryFirstConnect();

    MqttTarget target_;
    QString clientId_;
    Will will_;
    mosquitto* mosq_ = nullptr;
    bool looping_ = false;
    QTimer firstConnect_;
    int firstDelayMs_ = 1000;
    bool connected_ = false;
};
