#include "remote/mqtt_telemetry.h"

#include "remote/mqtt_shelve.h"

#include <QCoreApplication>
#include <QSysInfo>

#include "remote/mqtt_discovery.h"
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
    if (options_.commands) {
        const QString head = options_.target.prefix + QStringLiteral("/+/set");
        link_->subscribe(head, 1);
        for (const char* leaf : {"/voltage", "/current", "/output"})
            link_->subscribe(head + QLatin1String(leaf), 1);
        link_->subscribe(options_.target.prefix + QStringLiteral("/+/alarm/shelve"), 1);
    }
    if (!options_.discoveryPrefix.isEmpty())
        link_->subscribe(options_.discoveryPrefix + QStringLiteral("/status"), 1);
    if (droppedReadings_ > reportedDrops_) {
        qCInfo(lcRemote, "MQTT: %lld readings dropped while the broker was away",
               static_cast<long long>(droppedReadings_ - reportedDrops_));
        reportedDrops_ = droppedReadings_;
    }
    if (droppedEvents_ > reportedEventDrops_) {
        qCWarning(lcRemote, "MQTT: %lld events lost while the broker was away (the queue keeps the newest %d)",
                  static_cast<long long>(droppedEvents_ - reportedEventDrops_), options_.eventQueueLimit);
        reportedEventDrops_ = droppedEvents_;
    }
    while (!queued_.empty() && link_->isConnected()) {
        const auto& [t, payload] = queued_.front();
        if (!link_->publish(t, payload, 1, false))
            break;
        queued_.pop_front();
    }
    lastDiscovery_.clear();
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
    auto it = lastState_.find(supply);
    // Only a supply of the bench, or one that was and has gone, has a state.
    if (!s && it == lastState_.end())
        return;
    const QByteArray json = s ? StateJson(*s) : SupplyGoneJson();
    if (!force && it != lastState_.end() && it.value() == json)
        return;
    if (!connected() || !link_->publish(topic(supply, "state"), json, 1, true))
        return;
    if (s) {
        lastState_.insert(supply, json);
        publishDiscovery(supply, force);
    } else {
        // Said once; the name is forgotten then.
        lastState_.remove(supply);
        removeDiscovery(supply);
    }
}

void MqttTelemetry::publishDiscovery(const QString& supply, bool force)
{
    if (options_.discoveryPrefix.isEmpty() || !connected())
        return;
    const std::optional<SupplySnapshot> s = bench_.snapshot(supply);
    if (!s)
        return;
    const QList<DiscoveryConfig> configs =
        DiscoveryConfigs(options_.discoveryPrefix, options_.target.prefix, *s, options_.commands);
    QByteArray all;
    for (const DiscoveryConfig& c : configs)
        all += c.topic.toUtf8() + ' ' + c.payload + '\n';
    if (!force && lastDiscovery_.value(supply) == all)
        return;
    for (const DiscoveryConfig& c : configs)
        link_->publish(c.topic, c.payload, 1, true);
    lastDiscovery_.insert(supply, all);
}

void MqttTelemetry::removeDiscovery(const QString& supply)
{
    if (options_.discoveryPrefix.isEmpty() || !connected())
        return;
    for (const QString& t : DiscoveryTopics(options_.discoveryPrefix, options_.target.prefix, supply))
        link_->publish(t, QByteArray(), 1, true);
    lastDiscovery_.remove(supply);
}

void MqttTelemetry::checkGoneSupplies()
{
    const QStringList present = bench_.supplies();
    const QStringList known = lastState_.keys();
    for (const QString& supply : known)
        if (!present.contains(supply))
            publishState(supply, false);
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

void MqttTelemetry::messageArrived(const QString& t, const QByteArray& payload, bool retained)
{
    if (!options_.discoveryPrefix.isEmpty() && t == options_.discoveryPrefix + QStringLiteral("/status")) {
        // Home Assistant (re)started: it reads the configs again.
        if (payload.trimmed() == kOnline)
            for (const QString& supply : bench_.supplies())
                publishDiscovery(supply, true);
        return;
    }
    if (!options_.commands)
        return;
    // PREFIX/<supply>/set[/leaf]: the subscriptions give one level each.
    const QString head = options_.target.prefix + QLatin1Char('/');
    if (!t.startsWith(head))
        return;
    const QStringList levels = t.mid(head.size()).split(QLatin1Char('/'));
    if (levels.size() == 3 && !levels[0].isEmpty() && levels[1] == QLatin1String("alarm")
        && levels[2] == QLatin1String("shelve")) {
        shelveAlarm(levels[0], payload, retained);
        return;
    }
    if (levels.size() < 2 || levels.size() > 3 || levels[0].isEmpty() || levels[1] != QLatin1String("set"))
        return;
    const QString leaf = levels.value(2);
    if (!leaf.isEmpty() && leaf != QLatin1String("voltage") && leaf != QLatin1String("current") &&
        leaf != QLatin1String("output"))
        return;
    runCommand(levels[0], leaf, payload, retained);
}

void MqttTelemetry::shelveAlarm(const QString& supply, const QByteArray& payload, bool retained)
{
    MqttShelveCommand command = ParseShelveCommand(payload);
    // A retained one would shelve again at every reconnection.
    if (retained)
        command.fault = QStringLiteral("a retained command is never acted on; publish without retain");
    int shelved = 0;
    if (command.fault.isEmpty()) {
        shelved = bench_.shelveAlarm(supply + QLatin1Char(' ') + command.rule, command.seconds, QStringLiteral("mqtt"));
        if (shelved == 0)
            command.fault = QStringLiteral("no such open alarm");
    }
    if (link_)
        link_->publish(topic(supply, "alarm/shelve/result"), ShelveResultJson(shelved, command.fault), 1, false);
}

QCoro::Task<void> MqttTelemetry::runCommand(QString supply, QString leaf, QByteArray payload, bool retained)
{
    ++running_;
    const MqttSetCommand command = leaf.isEmpty() ? ParseSetCommand(payload) : ParsePlainSetCommand(leaf, payload);
    ActionResult result;
    if (retained) {
        // Kept by the broker from some time before: acting on it now would
        // undo whatever was done since (a retained "output on" would switch
        // a supply on again at every reconnection).
        result.fault = ScpiFault{ScpiError::CommandProtected,
                                 QStringLiteral("a retained command is never acted on; publish without retain")};
        qCWarning(lcRemote, "MQTT: a retained command on %s was not acted on", qPrintable(topic(supply, "set")));
    } else if (command.fault) {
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
