#include "remote/mqtt_link.h"

#include <mosquitto.h>

#include <algorithm>
#include <mutex>

#include "remote/remote_log.h"

namespace {

constexpr int kKeepAliveSeconds = 30;

void InitLibraryOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

} // namespace

MqttLink::MqttLink(MqttTarget target, QString clientId, Will will, QObject* parent)
    : QObject(parent), target_(std::move(target)), clientId_(std::move(clientId)), will_(std::move(will))
{
}

MqttLink::~MqttLink()
{
    if (!mosq_)
        return;
    if (looping_)
        mosquitto_loop_stop(mosq_, true);
    mosquitto_destroy(mosq_);
}

bool MqttLink::start(QString* error)
{
    InitLibraryOnce();
    mosq_ = mosquitto_new(clientId_.toUtf8().constData(), true, this);
    if (!mosq_) {
        *error = QStringLiteral("the MQTT client could not be made");
        return false;
    }
    mosquitto_int_option(mosq_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    if (!target_.user.isEmpty() &&
        mosquitto_username_pw_set(mosq_, target_.user.toUtf8().constData(),
                                  target_.password.isEmpty() ? nullptr : target_.password.toUtf8().constData()) !=
            MOSQ_ERR_SUCCESS) {
        *error = QStringLiteral("the MQTT user name was refused");
        return false;
    }
    if (!will_.topic.isEmpty()) {
        const QByteArray topic = will_.topic.toUtf8();
        if (mosquitto_will_set(mosq_, topic.constData(), int(will_.payload.size()), will_.payload.constData(), 1,
                               true) != MOSQ_ERR_SUCCESS) {
            *error = QStringLiteral("the MQTT last will was refused");
            return false;
        }
    }
    mosquitto_reconnect_delay_set(mosq_, 1, 30, true);
    mosquitto_connect_callback_set(mosq_, &MqttLink::onConnect);
    mosquitto_disconnect_callback_set(mosq_, &MqttLink::onDisconnect);
    mosquitto_message_callback_set(mosq_, &MqttLink::onMessage);
    firstConnect_.setSingleShot(true);
    connect(&firstConnect_, &QTimer::timeout, this, &MqttLink::tryFirstConnect);
    tryFirstConnect();
    return true;
}

void MqttLink::tryFirstConnect()
{
    const int rc = mosquitto_connect_async(mosq_, target_.host.toUtf8().constData(), target_.port, kKeepAliveSeconds);
    if (rc != MOSQ_ERR_SUCCESS) {
        qCInfo(lcRemote, "MQTT %s: not reached yet (%s)", qPrintable(target_.displayText()), mosquitto_strerror(rc));
        firstConnect_.start(firstDelayMs_);
        firstDelayMs_ = std::min(firstDelayMs_ * 2, 30000);
        return;
    }
    if (mosquitto_loop_start(mosq_) != MOSQ_ERR_SUCCESS) {
        qCWarning(lcRemote, "MQTT: the network thread could not start");
        return;
    }
    looping_ = true;
}

void MqttLink::stop(const QByteArray& goodbye)
{
    firstConnect_.stop();
    if (!mosq_ || !looping_)
        return;
    if (connected_ && !will_.topic.isEmpty())
        mosquitto_publish(mosq_, nullptr, will_.topic.toUtf8().constData(), int(goodbye.size()), goodbye.constData(),
                          1, true);
    mosquitto_disconnect(mosq_);
    // The loop ends once the goodbye and the disconnect are out.
    mosquitto_loop_stop(mosq_, false);
    looping_ = false;
    connected_ = false;
}

bool MqttLink::publish(const QString& topic, const QByteArray& payload, int qos, bool retain)
{
    if (!mosq_ || !connected_)
        return false;
    return mosquitto_publish(mosq_, nullptr, topic.toUtf8().constData(), int(payload.size()), payload.constData(), qos,
                             retain) == MOSQ_ERR_SUCCESS;
}

bool MqttLink::subscribe(const QString& pattern, int qos)
{
    if (!mosq_ || !connected_)
        return false;
    return mosquitto_subscribe(mosq_, nullptr, pattern.toUtf8().constData(), qos) == MOSQ_ERR_SUCCESS;
}

// The callbacks run on the network thread: they only post.
void MqttLink::onConnect(mosquitto*, void* self, int rc)
{
    auto* link = static_cast<MqttLink*>(self);
    QMetaObject::invokeMethod(link, [link, rc] { link->setConnected(rc == 0, rc); }, Qt::QueuedConnection);
}

void MqttLink::onDisconnect(mosquitto*, void* self, int rc)
{
    auto* link = static_cast<MqttLink*>(self);
    QMetaObject::invokeMethod(link, [link, rc] { link->setConnected(false, rc); }, Qt::QueuedConnection);
}

void MqttLink::onMessage(mosquitto*, void* self, const mosquitto_message* message)
{
    auto* link = static_cast<MqttLink*>(self);
    const QString topic = QString::fromUtf8(message->topic);
    const QByteArray payload(static_cast<const char*>(message->payload), message->payloadlen);
    const bool retained = message->retain;
    QMetaObject::invokeMethod(
        link, [link, topic, payload, retained] { emit link->messageArrived(topic, payload, retained); },
        Qt::QueuedConnection);
}

void MqttLink::setConnected(bool connected, int rc)
{
    if (connected == connected_)
        return;
    connected_ = connected;
    if (connected)
        qCInfo(lcRemote, "MQTT %s: connected", qPrintable(target_.displayText()));
    else
        qCInfo(lcRemote, "MQTT %s: disconnected (%d)", qPrintable(target_.displayText()), rc);
    emit connectedChanged(connected);
}
