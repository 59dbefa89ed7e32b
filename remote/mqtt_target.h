#pragma once
#include <QString>
#include <optional>

// Where MQTT telemetry goes: mqtt://[user:pass@]host[:port]/PREFIX. The
// prefix is the bench's topic tree; left out it is "krn/<bench name>".
struct MqttTarget {
    QString host;
    quint16 port = 1883;
    QString user;
    QString password;
    QString prefix;
    // The target as it may be shown or logged: never the password.
    QString displayText() const;
};

// Nothing (and the reason) for a text that is not such a URL, or whose
// prefix is not a topic this program may publish under (TopicPrefixProblem).
std::optional<MqttTarget> ParseMqttUrl(const QString& text, const QString& benchName, QString* error);

// Why a prefix cannot be the root of a topic tree, or nothing: a wildcard
// ("+", "#"), an empty level, a NUL or another control character (a NUL
// would end every topic there), or a leading "$" (the broker's own topics).
std::optional<QString> TopicPrefixProblem(const QString& prefix);

// A bench name as one topic level: letters, digits, "-" and "_"; any other
// character becomes "-" ("Lab bench #2" -> "lab-bench--2").
QString BenchTopicName(const QString& name);
