#pragma once
#include <QObject>
#include <QPointer>

#include <array>
#include <memory>

#include "alarms/alarm_actions.h"
#include "store/store.h"

class AlarmEngine;
class MultiSession;

// Feeds every multi slot's poll results, setpoints and output state to the
// alarm engine as supply "slot-KK", and carries out the engine's safety
// actions on the session ("SOUT" "0" to one slot, or "All outputs off"),
// under the session's exchange lock. Lives as long as its console window.
class MultiAlarmFeed : public QObject, public AlarmActions {
    Q_OBJECT
public:
    MultiAlarmFeed(std::shared_ptr<MultiSession> session, AlarmEngine& engine, QObject* parent);

    int supplyHandle(int slot) const { return handles_[size_t(slot)]; }

    // AlarmActions
    bool switchOutputOff(const QString& supply) override;
    QStringList switchAllOutputsOff() override;

private:
    void rosterLoaded();
    void polled(int slot);

    std::weak_ptr<MultiSession> session_;
    QPointer<AlarmEngine> engine_;
    std::array<int, MaxSupplies> handles_{};
    std::array<bool, MaxSupplies> lastOutputOn_{};
};
