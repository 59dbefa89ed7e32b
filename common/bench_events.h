#pragma once
#include <QDateTime>
#include <QObject>
#include <QString>

// The names a supply keeps in recordings, remote commands and telemetry:
// the single-supply console's supply is "single", multi slot k is "slot-KK".
inline QString SingleSupplyName() { return QStringLiteral("single"); }
inline QString SlotSupplyName(int slot) { return QStringLiteral("slot-%1").arg(slot, 2, 10, QLatin1Char('0')); }

// Milliseconds since the epoch (UTC): the time stamp of readings and events.
inline qint64 BenchNowMs() { return QDateTime::currentMSecsSinceEpoch(); }

// One reading of one supply as a console took it. A poll that got no valid
// reply is a reading too (ok false), so a gap is never silent.
struct SupplyReading {
    QString supply;
    qint64 timeMs = 0; // when the reply came, or when the wait for it ended
    double volts = -1;
    double amps = -1;
    bool ok = false;
};

// Something that happened to a supply, or to the bench when `supply` is empty
// (program start and stop). `name` is a short lower-case word
// ("identified", "setpoint", "output", "link_lost", ...); `detail` gives the
// values as "key=value" pairs separated by blanks.
struct SupplyEvent {
    QString supply;
    qint64 timeMs = 0;
    QString name;
    QString detail;
};

// What is known about a supply, kept beside its readings so that a name
// keeps its meaning when the roster changes later.
struct SupplyDescription {
    QString supply;
    QString address; // "127.0.0.1:4001", or the serial device path
    QString location;
    QString description;
    double ratedV = 0;
    double ratedC = 0;
};

// The one place where the consoles report what they read and do. The
// recorder, the alarms and the remote telemetry connect to its signals; the
// consoles never know who listens.
class BenchEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void reportReading(const SupplyReading& reading) { emit readingTaken(reading); }
    void reportEvent(const SupplyEvent& event) { emit eventHappened(event); }
    void reportEvent(const QString& supply, const QString& name, const QString& detail = {})
    {
        emit eventHappened(SupplyEvent{supply, BenchNowMs(), name, detail});
    }
    void describe(const SupplyDescription& description) { emit supplyDescribed(description); }

signals:
    void readingTaken(const SupplyReading& reading);
    void eventHappened(const SupplyEvent& event);
    void supplyDescribed(const SupplyDescription& description);
};
