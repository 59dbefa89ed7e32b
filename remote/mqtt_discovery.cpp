#include "remote/mqtt_discovery.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

struct Entity {
    const char* component;
    const char* key; // object id after the supply's name
    bool command;    // made only when commands are taken
};

constexpr Entity kEntities[] = {
    {"sensor", "voltage", false},     {"sensor", "current", false},        {"sensor", "power", false},
    {"switch", "output", false},      {"number", "voltage_set", true},     {"number", "current_set", true},
};

QString ConfigTopic(const QString& discoveryPrefix, const QString& node, const QString& supply, const Entity& e)
{
    return discoveryPrefix + QLatin1Char('/') + QLatin1String(e.component) + QLatin1Char('/') + node +
           QLatin1Char('/') + supply + QLatin1Char('_') + QLatin1String(e.key) + QStringLiteral("/config");
}

QJsonObject Device(const QString& prefix, const QString& node, const SupplySnapshot& s)
{
    QJsonObject d;
    d.insert(QStringLiteral("identifiers"), QJsonArray{node + QLatin1Char('_') + s.name});
    d.insert(QStringLiteral("name"), s.name + QStringLiteral(" (") + prefix + QLatin1Char(')'));
    d.insert(QStringLiteral("manufacturer"), QStringLiteral("KRN"));
    d.insert(QStringLiteral("model"), s.model.isEmpty() ? QStringLiteral("DC power supply") : s.model);
    if (!s.address.isEmpty())
        d.insert(QStringLiteral("connections"), QJsonArray{QJsonArray{QStringLiteral("ip"), s.address}});
    if (!s.location.isEmpty())
        d.insert(QStringLiteral("suggested_area"), s.location);
    return d;
}

} // namespace

QString DiscoveryNodeId(const QString& prefix)
{
    QString out;
    for (QChar c : prefix)
        out += (c.unicode() < 128 && (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_')))
                   ? c
                   : QLatin1Char('_');
    return out;
}

QList<DiscoveryConfig> DiscoveryConfigs(const QString& discoveryPrefix, const QString& prefix,
                                        const SupplySnapshot& s, bool commands)
{
    const QString node = DiscoveryNodeId(prefix);
    const QString base = prefix + QLatin1Char('/') + s.name + QLatin1Char('/');
    const QJsonObject device = Device(prefix, node, s);
    QList<DiscoveryConfig> out;
    for (const Entity& e : kEntities) {
        if (e.command && (!commands || s.ratedV <= 0 || s.ratedC <= 0))
            continue;
        const QString key = QLatin1String(e.key);
        QJsonObject o;
        o.insert(QStringLiteral("unique_id"), node + QLatin1Char('_') + s.name + QLatin1Char('_') + key);
        o.insert(QStringLiteral("availability_topic"), prefix + QStringLiteral("/status"));
        o.insert(QStringLiteral("device"), device);
        if (QLatin1String(e.component) == QLatin1String("sensor")) {
            static const struct {
                const char* key;
                const char* field;
                const char* unit;
                int precision;
            } sensors[] = {{"voltage", "v", "V", 2}, {"current", "i", "A", 3}, {"power", "p", "W", 3}};
            for (const auto& m : sensors) {
                if (key != QLatin1String(m.key))
                    continue;
                o.insert(QStringLiteral("name"), key.left(1).toUpper() + key.mid(1));
                o.insert(QStringLiteral("state_topic"), base + QStringLiteral("reading"));
                o.insert(QStringLiteral("value_template"),
                         QStringLiteral("{{ value_json.%1 }}").arg(QLatin1String(m.field)));
                o.insert(QStringLiteral("device_class"), key);
                o.insert(QStringLiteral("unit_of_measurement"), QLatin1String(m.unit));
                o.insert(QStringLiteral("state_class"), QStringLiteral("measurement"));
                o.insert(QStringLiteral("suggested_display_precision"), m.precision);
            }
        } else if (QLatin1String(e.component) == QLatin1String("switch")) {
            o.insert(QStringLiteral("name"), QStringLiteral("Output"));
            o.insert(QStringLiteral("command_topic"), base + QStringLiteral("set"));
            o.insert(QStringLiteral("payload_on"), QStringLiteral("{\"output\": true}"));
            o.insert(QStringLiteral("payload_off"), QStringLiteral("{\"output\": false}"));
            o.insert(QStringLiteral("state_topic"), base + QStringLiteral("state"));
            // null (not known) is neither.
            o.insert(QStringLiteral("value_template"),
                     QStringLiteral("{{ 'ON' if value_json.output == true else "
                                    "('OFF' if value_json.output == false else 'None') }}"));
            o.insert(QStringLiteral("state_on"), QStringLiteral("ON"));
            o.insert(QStringLiteral("state_off"), QStringLiteral("OFF"));
            o.insert(QStringLiteral("device_class"), QStringLiteral("outlet"));
        } else {
            const bool volts = key == QLatin1String("voltage_set");
            o.insert(QStringLiteral("name"), volts ? QStringLiteral("Voltage setpoint") : QStringLiteral("Current setpoint"));
            o.insert(QStringLiteral("command_topic"), base + (volts ? QStringLiteral("set/voltage") : QStringLiteral("set/current")));
            o.insert(QStringLiteral("state_topic"), base + QStringLiteral("state"));
            o.insert(QStringLiteral("value_template"),
                     volts ? QStringLiteral("{{ value_json.voltage }}") : QStringLiteral("{{ value_json.current }}"));
            o.insert(QStringLiteral("min"), 0);
            o.insert(QStringLiteral("max"), volts ? s.ratedV : s.ratedC);
            o.insert(QStringLiteral("step"), 0.01);
            o.insert(QStringLiteral("mode"), QStringLiteral("box"));
            o.insert(QStringLiteral("unit_of_measurement"), volts ? QStringLiteral("V") : QStringLiteral("A"));
            o.insert(QStringLiteral("device_class"), volts ? QStringLiteral("voltage") : QStringLiteral("current"));
        }
        out.append({ConfigTopic(discoveryPrefix, node, s.name, e), QJsonDocument(o).toJson(QJsonDocument::Compact)});
    }
    return out;
}

QStringList DiscoveryTopics(const QString& discoveryPrefix, const QString& prefix, const QString& supply)
{
    const QString node = DiscoveryNodeId(prefix);
    QStringList out;
    for (const Entity& e : kEntities)
        out.append(ConfigTopic(discoveryPrefix, node, supply, e));
    return out;
}
