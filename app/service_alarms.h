#pragma once
#include <QHash>
#include <QLabel>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

// While the bench service holds this store's bench, the main window shows
// the service's open alarms and the links it finds down, as its recording
// tells them (the service writes every alarm and link transition there):
// a status-bar label ("ServiceAlarms"), red with a critical alarm open,
// amber with any other or a link down, its tool tip one line each, most
// severe first. Read again every few seconds; a restart of the service
// (its "program_start") starts afresh. Hidden while the service does not
// hold the bench.
class ServiceAlarmsView : public QObject {
    Q_OBJECT
public:
    ServiceAlarmsView(QString storeFolder, QString recordingFolder, QLabel* label, QObject* parent);

    struct OpenAlarm {
        QString supply;
        QString rule;
        QString severity; // "critical", "warning", "info"
        bool acknowledged = false;
        qint64 sinceMs = 0;
    };
    // Most severe first, the newest first among equals.
    QList<OpenAlarm> openAlarms() const;
    // "slot-03 no_reply", in slot order.
    QStringList linksDown() const;
    bool benchHeld() const { return held_; }
    void setRecordingFolder(const QString& folder);
    // Reads what the recording has gained; the label follows.
    void refresh();
    static constexpr int RefreshMs = 2000;

private:
    void take(qint64 time, const QString& supply, const QString& name, const QString& detail);
    void show();

    QString storeFolder_;
    QString recordingFolder_;
    QPointer<QLabel> label_;
    QTimer timer_;
    bool held_ = false;
    qint64 lastTime_ = 0;
    int takenAtLast_ = 0; // events at lastTime_ already taken
    QHash<QString, OpenAlarm> open_; // by "supply rule"
    QHash<QString, QString> down_;   // supply -> state
};
