#include "web/web_bench.h"

#include <QDateTime>
#include <QJsonDocument>

#include "common/bench_events.h"
#include "remote/bench_control.h"
#include "remote/mqtt_messages.h"

namespace {

QByteArray Compact(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QJsonObject ObjectOf(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).object();
}

QJsonObject AlarmObject(const AlarmDetail& a)
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), a.id);
    o.insert(QStringLiteral("supply"), a.supply);
    o.insert(QStringLiteral("rule"), a.rule);
    o.insert(QStringLiteral("severity"), a.severity);
    o.insert(QStringLiteral("since"), QJsonValue(qint64(a.sinceMs)));
    o.insert(QStringLiteral("message"), a.message);
    o.insert(QStringLiteral("acknowledged"), a.acknowledged);
    o.insert(QStringLiteral("shelved_until"),
             a.shelvedUntilMs > 0 ? QJsonValue(qint64(a.shelvedUntilMs)) : QJsonValue(QJsonValue::Null));
    return o;
}

// A live message: its type and supply first, then the payload's fields.
QByteArray LiveMessage(const char* type, const QString& supply, const QJsonObject& payload)
{
    QJsonObject o = payload;
    o.insert(QStringLiteral("type"), QLatin1String(type));
    o.insert(QStringLiteral("supply"), supply);
    return Compact(o);
}

} // namespace

WebBench::WebBench(BenchControl& bench, BenchEvents* events, QObject* parent)
    : QObject(parent), bench_(bench), events_(events)
{
    if (events) {
        connect(events, &BenchEvents::readingTaken, this, &WebBench::onReading);
        connect(events, &BenchEvents::eventHappened, this, &WebBench::onEvent);
        connect(events, &BenchEvents::supplyDescribed, this, &WebBench::onDescribed);
    }
}

WebBench::~WebBench() = default;

QStringList WebBench::supplies() const
{
    return bench_.supplies();
}

bool WebBench::polls(const QString& supply) const
{
    return bench_.snapshot(supply).has_value();
}

QString WebBench::linkText(const QString& supply, bool identified, bool up) const
{
    if (!identified)
        return QStringLiteral("not identified");
    if (up)
        return QStringLiteral("online");
    const qint64 since = downSince_.value(supply, 0);
    if (since <= 0)
        return QStringLiteral("no reply");
    return QStringLiteral("no reply since ") +
           QDateTime::fromMSecsSinceEpoch(since).toLocalTime().toString(QStringLiteral("HH:mm:ss"));
}

QJsonObject WebBench::supply(const QString& name) const
{
    const std::optional<SupplySnapshot> s = bench_.snapshot(name);
    if (!s)
        return {};
    QJsonObject o = ObjectOf(StateJson(*s));
    o.insert(QStringLiteral("name"), name);
    o.insert(QStringLiteral("location"), s->location.isEmpty() ? locations_.value(name) : s->location);
    o.insert(QStringLiteral("description"), descriptions_.value(name));
    const bool up = s->identified && s->link == LinkState::Up;
    o.insert(QStringLiteral("link_text"), linkText(name, s->identified, up));
    const std::optional<SupplyReading> r = bench_.latestReading(name);
    o.insert(QStringLiteral("reading"), r ? QJsonValue(ObjectOf(ReadingJson(*r))) : QJsonValue(QJsonValue::Null));
    const QJsonArray open = alarms(name);
    o.insert(QStringLiteral("alarms"), open);
    o.insert(QStringLiteral("state_colour"), !open.isEmpty() ? QStringLiteral("red")
                                             : up            ? QStringLiteral("ok")
                                                             : QStringLiteral("amber"));
    return o;
}

QJsonArray WebBench::allSupplies() const
{
    QJsonArray out;
    for (const QString& name : bench_.supplies()) {
        const QJsonObject o = supply(name);
        if (!o.isEmpty())
            out.append(o);
    }
    return out;
}

QJsonArray WebBench::alarms(const QString& supply) const
{
    QJsonArray out;
    for (const AlarmDetail& a : bench_.openAlarms())
        if (supply.isEmpty() || a.supply == supply)
            out.append(AlarmObject(a));
    return out;
}

int WebBench::acknowledge(const QString& alarm, const QString& by)
{
    const int n = bench_.acknowledgeAlarmsAs(alarm, QStringLiteral("web"), by);
    checkAlarms();
    return n;
}

QCoro::Task<WebSetAnswer> WebBench::set(QString supply, QByteArray body)
{
    const MqttSetCommand command = ParseSetCommand(body);
    ActionResult result;
    WebSetAnswer answer;
    if (command.fault) {
        result.fault = command.fault;
        answer.httpStatus = 400;
    } else if (!polls(supply)) {
        result.fault = ScpiFault{ScpiError::HardwareMissing, QStringLiteral("no supply %1 is polled").arg(supply)};
        answer.httpStatus = 404;
    } else if (command.kind == MqttSetCommand::Output) {
        result = co_await bench_.setOutput(supply, command.on, QStringLiteral("web"));
    } else {
        const Setpoint which = command.kind == MqttSetCommand::Voltage ? Setpoint::Voltage : Setpoint::Current;
        result = co_await bench_.setSetpoint(supply, which, command.value, QStringLiteral("web"));
    }
    answer.json = SetResultJson(command, result);
    co_return answer;
}

void WebBench::setStreaming(bool on)
{
    if (on == streaming_)
        return;
    streaming_ = on;
    // A new listener hears every state and alarm from its first change on.
    lastState_.clear();
    lastAlarms_.clear();
}

void WebBench::onReading(const SupplyReading& reading)
{
    if (reading.ok)
        downSince_.remove(reading.supply);
    else if (!downSince_.contains(reading.supply))
        downSince_.insert(reading.supply, reading.timeMs);
    if (!streaming_)
        return;
    emit live(LiveMessage("reading", reading.supply, ObjectOf(ReadingJson(reading))));
    checkState(reading.supply);
}

void WebBench::onEvent(const SupplyEvent& event)
{
    if (!streaming_)
        return;
    emit live(LiveMessage("event", event.supply, ObjectOf(EventJson(event))));
    // Alarm and link transitions, settings and identification come as
    // events: what they changed follows.
    checkAlarms();
    if (!event.supply.isEmpty())
        checkState(event.supply);
}

void WebBench::onDescribed(const SupplyDescription& description)
{
    descriptions_.insert(description.supply, description.description);
    locations_.insert(description.supply, description.location);
    if (streaming_)
        checkState(description.supply);
}

void WebBench::checkState(const QString& supply)
{
    QJsonObject o = supply.isEmpty() ? QJsonObject() : this->supply(supply);
    if (o.isEmpty())
        return;
    // The reading changes with every poll; a state message is for the rest.
    o.remove(QStringLiteral("reading"));
    const QByteArray text = Compact(o);
    auto it = lastState_.find(supply);
    if (it != lastState_.end() && *it == text)
        return;
    lastState_.insert(supply, text);
    emit live(LiveMessage("state", supply, o));
}

void WebBench::checkAlarms()
{
    QHash<int, QByteArray> now;
    QSet<QString> touched;
    for (const AlarmDetail& a : bench_.openAlarms()) {
        QJsonObject o = AlarmObject(a);
        o.insert(QStringLiteral("open"), true);
        const QByteArray text = Compact(o);
        now.insert(a.id, text);
        if (lastAlarms_.value(a.id) != text) {
            emit live(LiveMessage("alarm", a.supply, o));
            touched.insert(a.supply);
        }
    }
    for (auto it = lastAlarms_.cbegin(); it != lastAlarms_.cend(); ++it) {
        if (now.contains(it.key()))
            continue;
        QJsonObject o = ObjectOf(it.value());
        o.insert(QStringLiteral("open"), false);
        const QString supply = o.value(QStringLiteral("supply")).toString();
        emit live(LiveMessage("alarm", supply, o));
        touched.insert(supply);
    }
    lastAlarms_ = now;
    for (const QString& s : std::as_const(touched))
        checkState(s);
}
