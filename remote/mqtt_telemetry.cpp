#include "remote/mqtt_telemetry.h"

#include <QCoreApplication>
#include <QSysInfo>

#include "remote/remote_log.h"

namespace {

const QByteArray kOnline = QByteArrayLiteral("online");
const QByteArray kOffline = QByteArrayLiteral("offline");

} // namespace

MqttTelemetry::MqttTelemetry(BenchControl& bench, BenchEvents* events, Options options, QObject* parent)
    : QObject(parent), bench_(bench), events_(events), options_(std::move(options))
{
    if (events) {
        connect(events, &BenchEvents::readingTaken, this, &MqttTelemetry::publishReading);
        connect(events, &BenchEvents::eventHappened, this, &MqttTelemetry::publishEvent);
    }
    // A console that closed leaves its supplies' states behind: they are
    // marked down.
    goneTimer_.setInterval(2000);
    connect(&goneTimer_, &QTimer::timeout, this, &MqttTelemetry::checkGoneSupplies);
}

MqttTelemetry::~MqttTelemetry()
{
    if (link_)
        link_->stop(kOffline);
}

bool MqttTelemetry::start(QString* error)
{
    const QString clientId = QStringLiteral("krn-control-%1-%2")
                                 .arg(BenchTopicName(QSysInfo::machineHostName()))
                                 .arg(QCoreApplication::applicationPid());
    link_ = new MqttLink(options_.target, clientId, {topic(QString(), "status"), kOffline}, this);
    connect(link_, &MqttLink::connectedChanged, this, &MqttTelemetry::linkChanged);
    connect(link_, &MqttLink::messageArrived, this, &MqttTelemetry::messageArrived);
    if (!link_->start(error))
        return false;
    goneTimer_.start();
    return true;
}

QString MqttTelemetry::topic(const QString& supply, const char* leaf) const
{
    QString t = options_.target.prefix + QLatin1Char('/');
    if (!supply.isEmpty())
        t += supply + QLatin1Char('/');
    return t + QLatin1String(leaf);
}

void MqttTelemetry::linkChanged(bool connected)
{
    emit connectedChanged(connected);
    if (!connected)
        return;
    link_->publish(topic(QString(), "status"), kOnline, 1, true);
    if (options_.commands)
        link_->subscribe(options_.target.prefix + QStringLiteral("/+/set"), 1);
    if (droppedReadings_ > reportedDrops_) {
        qCInfo(lcRemote, "MQTT: %lld readings dropped while the broker was away",
               static_cast<long long>(droppedReadings_ - reportedDrops_));
        reportedDrops_ = droppedReadings_;
    }
    while (!queued_.empty() && link_->isConnected()) {
        const auto& [t, payload] = queued_.front();
        if (!link_->publish(t, payload, 1, false))
            break;
        queued_.pop_front();
    }
    for (const QString& supply : bench_.supplies())
        publishState(supply, true);
}

void MqttTelemetry::publishReading(const SupplyReading& reading)
{
    if (!connected() || !link_->publish(topic(reading.supply, "reading"), ReadingJson(reading), 0, false)) {
        ++droppedReadings_;
        return;
    }
    publishState(reading.supply, false);
}

void MqttTelemetry::publishState(const QString& supply, bool force)
{
    const std::optional<SupplySnapshot> s = bench_.snapshot(supply);
    const QByteArray json = s ? StateJson(*s) : SupplyGoneJson();
    auto it = lastState_.find(supply);
    if (!force && it != lastState_.end() && it.value() == json)
        return;
    if (connected() && link_->publish(topic(supply, "state"), json, 1, true))
        lastState_.insert(supply, json);
}

void MqttTelemetry::checkGoneSupplies()
{
    const QStringList present = bench_.supplies();
    for (auto it = lastState_.begin(); it != lastState_.end(); ++it)
        if (!present.contains(it.key()))
            publishState(it.key(), false);
}

void MqttTelemetry::publishEvent(const SupplyEvent& event)
{
    const QString t = topic(event.supply, "event");
    const QByteArray json = EventJson(event);
    if (connected() && queued_.empty() && link_->publish(t, json, 1, false))
        return;
    queued_.emplace_back(t, json);
    while (int(queued_.size()) > options_.eventQueueLimit) {
        queued_.pop_front();
        ++droppedEvents_;
    }
}

void MqttTelemetry::messageArrived(const QString& t, const QByteArray& payload)
{
    if (!options_.commands)
        return;
    // PREFIX/<supply>/set: the subscription gives exactly one level.
    const QString head = options_.target.prefix + QLatin1Char('/');
    if (!t.startsWith(head) || !t.endsWith(QLatin1String("/set")))
        return;
    const QString supply = t.mid(head.size(), t.size() - head.size() - 4);
    if (supply.isEmpty() || supply.contains(QLatin1Char('/')))
        return;
    runCommand(supply, payload);
}

QCoro::Task<void> MqttTelemetry::runCommand(QString supply, QByteArray payload)
{
    ++running_;
    const MqttSetCommand command = ParseSetCommand(payload);
    ActionResult result;
    if (command.fault) {
        result.fault = command.fault;
    } else if (command.kind == MqttSetCommand::Output) {
        result = co_await bench_.setOutput(supply, command.on, QStringLiteral("mqtt"));
    } else {
        const Setpoint which = command.kind == MqttSetCommand::Voltage ? Setpoint::Voltage : Setpoint::Current;
        result = co_await bench_.setSetpoint(supply, which, command.value, QStringLiteral("mqtt"));
    }
    if (link_)
        link_->publish(topic(supply, "set/result"), SetResultJson(command, result), 1, false);
    publishState(supply, false);
    --running_;
    emit commandAnswered(supply);
}
