#include "remote/mqtt_target.h"

#include <QUrl>

QString MqttTarget::displayText() const
{
    QString text = QStringLiteral("mqtt://");
    if (!user.isEmpty())
        text += user + QStringLiteral("@");
    return text + host + QLatin1Char(':') + QString::number(port) + QLatin1Char('/') + prefix;
}

QString BenchTopicName(const QString& name)
{
    QString out;
    for (QChar c : name.toLower())
        out += (c.unicode() < 128 && (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_')))
                   ? c
                   : QLatin1Char('-');
    return out.isEmpty() ? QStringLiteral("bench") : out;
}

std::optional<QString> TopicPrefixProblem(const QString& prefix)
{
    if (prefix.isEmpty())
        return QStringLiteral("the MQTT prefix is empty");
    if (prefix.contains(QLatin1Char('+')) || prefix.contains(QLatin1Char('#')) || prefix.contains(QStringLiteral("//")) ||
        prefix.startsWith(QLatin1Char('/')) || prefix.endsWith(QLatin1Char('/')))
        return QStringLiteral("the MQTT prefix may hold no wildcard and no empty level");
    for (QChar c : prefix)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return QStringLiteral("the MQTT prefix may hold no control character (NUL included)");
    if (prefix.startsWith(QLatin1Char('$')))
        return QStringLiteral("the MQTT prefix may not start with \"$\": those are the broker's own topics");
    return std::nullopt;
}

std::optional<MqttTarget> ParseMqttUrl(const QString& text, const QString& benchName, QString* error)
{
    // "#" would be read as the start of a fragment.
    if (text.contains(QLatin1Char('#'))) {
        *error = QStringLiteral("the MQTT prefix may hold no wildcard and no empty level");
        return std::nullopt;
    }
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("mqtt") || url.host().isEmpty()) {
        *error = QStringLiteral("not an MQTT address of the form mqtt://[user:pass@]host[:port]/PREFIX");
        return std::nullopt;
    }
    if (url.hasQuery() || url.hasFragment()) {
        *error = QStringLiteral("an MQTT address has no query or fragment");
        return std::nullopt;
    }
    MqttTarget target;
    target.host = url.host();
    const int port = url.port(1883);
    if (port < 1 || port > 65535) {
        *error = QStringLiteral("the MQTT port must be 1-65535");
        return std::nullopt;
    }
    target.port = quint16(port);
    target.user = url.userName(QUrl::FullyDecoded);
    target.password = url.password(QUrl::FullyDecoded);
    QString prefix = url.path(QUrl::FullyDecoded);
    while (prefix.startsWith(QLatin1Char('/')))
        prefix.remove(0, 1);
    while (prefix.endsWith(QLatin1Char('/')))
        prefix.chop(1);
    if (prefix.isEmpty())
        prefix = QStringLiteral("krn/") + BenchTopicName(benchName);
    if (const std::optional<QString> problem = TopicPrefixProblem(prefix)) {
        *error = *problem;
        return std::nullopt;
    }
    target.prefix = prefix;
    return target;
}
