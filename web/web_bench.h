#pragma once
#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <QCoro/QCoroTask>

class BenchControl;
class BenchEvents;
struct SupplyDescription;
struct SupplyEvent;
struct SupplyReading;

// The answer to a setting asked for from the browser.
struct WebSetAnswer {
    int httpStatus = 200;
    QByteArray json; // the MQTT set/result payload
};

// The bench as the web server sees it: the one place that knows the bench
// control and its events. It makes the JSON the API and the live stream
// carry, and passes settings and acknowledgements on through the bench's
// own request paths (clamps, exchange lock, the bench's event "remote").
class WebBench : public QObject {
    Q_OBJECT
public:
    WebBench(BenchControl& bench, BenchEvents* events, QObject* parent = nullptr);
    ~WebBench() override;

    QStringList supplies() const;
    bool polls(const QString& supply) const;
    // The /api/supplies object of one supply (empty when it is not polled).
    QJsonObject supply(const QString& name) const;
    QJsonArray allSupplies() const;
    // The open alarms, most severe first; of one supply when named.
    QJsonArray alarms(const QString& supply = QString()) const;
    // By "SUPPLY RULE" text, id, or all when empty; how many.
    int acknowledge(const QString& alarm, const QString& by);
    // `body` is exactly one of {"voltage": V}, {"current": A}, {"output": b}.
    QCoro::Task<WebSetAnswer> set(QString supply, QByteArray body);
    // Whether anyone listens to live(): without, no message is made.
    void setStreaming(bool on);

signals:
    // One message of the live stream, JSON text.
    void live(const QByteArray& message);

private:
    void onReading(const SupplyReading& reading);
    void onEvent(const SupplyEvent& event);
    void onDescribed(const SupplyDescription& description);
    void checkState(const QString& supply);
    void checkAlarms();
    QString linkText(const QString& supply, bool identified, bool up) const;

    BenchControl& bench_;
    QPointer<BenchEvents> events_;
    QHash<QString, QString> descriptions_;
    QHash<QString, QString> locations_;
    // When a supply's link stopped answering (its first unanswered poll).
    QHash<QString, qint64> downSince_;
    // The last state sent per supply, and the open alarms (id -> JSON).
    QHash<QString, QByteArray> lastState_;
    QHash<int, QByteArray> lastAlarms_;
    bool streaming_ = true;
};
