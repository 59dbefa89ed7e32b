#pragma once
#include <QHash>
#include <QObject>

#include <memory>

#include "alarms/alarm_engine.h"
#include "alarms/consoles/multi_alarm_feed.h"
#include "remote/consoles/engine_alarms.h"

class BenchEvents;
class MultiSession;
class Store;

// The bench's alarms in the service: the rules kept in the store (those
// the GUI's rule window writes), evaluated on every poll of the bench's
// session, each link and alarm transition going to the bench's events (the
// recording, MQTT) and alarm transitions to the log, one line each. The
// safety actions switch outputs off on the session; the remote interfaces
// see the alarms through remoteAlarms().
class BenchAlarms : public QObject {
    Q_OBJECT
public:
    // Fed by the multi session's slots.
    BenchAlarms(Store& store, BenchEvents& events, const std::shared_ptr<MultiSession>& session,
                QObject* parent = nullptr);
    // Without a feed: the caller attaches its console to engine().
    BenchAlarms(Store& store, BenchEvents& events, QObject* parent = nullptr);

    // Takes the store's rules (again, on a reload); open alarms go on under
    // their rule's new form, or end when it is gone.
    void readRules();

    AlarmEngine& engine() { return engine_; }
    const AlarmEngine& engine() const { return engine_; }
    AlarmSource& remoteAlarms() { return remote_; }
    int supplyHandle(int slot) const { return feed_ ? feed_->supplyHandle(slot) : -1; }

private:
    void logTransitions(int id);

    Store& store_;
    AlarmEngine engine_;
    std::unique_ptr<MultiAlarmFeed> feed_;
    EngineAlarms remote_;
    // Per open alarm, how many of its transitions are logged.
    QHash<int, qsizetype> logged_;
};
