#include "remote/mqtt_shelve.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

#include "remote/bench_control.h"

MqttShelveCommand ParseShelveCommand(const QByteArray& payload)
{
    MqttShelveCommand c;
    if (payload.size() > kMaxShelvePayload) {
        c.fault = QStringLiteral("the payload is longer than %1 bytes").arg(kMaxShelvePayload);
        return c;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(payload, &error);
    const QJsonObject o = doc.object();
    if (error.error != QJsonParseError::NoError || !doc.isObject() || o.size() != 2 || !o.value(QLatin1String("rule")).isString()
        || !o.value(QLatin1String("seconds")).isDouble()) {
        c.fault = QStringLiteral("expected {\"rule\": \"NAME\", \"seconds\": S}");
        return c;
    }
    const double seconds = o.value(QLatin1String("seconds")).toDouble();
    if (seconds != std::floor(seconds) || seconds < 0 || seconds > MaxAlarmShelveSeconds) {
        c.fault = QStringLiteral("seconds: a whole number from 0 to %1").arg(MaxAlarmShelveSeconds);
        return c;
    }
    c.rule = o.value(QLatin1String("rule")).toString();
    c.seconds = int(seconds);
    return c;
}

QByteArray ShelveResultJson(int shelved, const QString& fault)
{
    QJsonObject o{{QStringLiteral("ok"), fault.isEmpty()}};
    if (fault.isEmpty())
        o.insert(QStringLiteral("shelved"), shelved);
    else
        o.insert(QStringLiteral("message"), fault);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}
