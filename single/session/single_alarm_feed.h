#pragma once
#include <QObject>
#include <QPointer>

#include <memory>

#include "alarms/alarm_actions.h"

class AlarmEngine;
class SupplySession;

// Feeds the single-supply console's poll results, identifications,
// setpoints and output switching to the alarm engine as supply "single",
// and carries out the engine's safety actions on the session ("SOUT" "0"
// under the exchange lock). Lives as long as its console window.
class SingleAlarmFeed : public QObject, public AlarmActions {
    Q_OBJECT
public:
    SingleAlarmFeed(std::shared_ptr<SupplySession> session, AlarmEngine& engine, QObject* parent);

    int supplyHandle() const { return handle_; }

    // AlarmActions
    bool switchOutputOff(const QString& supply) override;
    QStringList switchAllOutputsOff() override;

private:
    void polled();
    void identified(bool ok);

    std::weak_ptr<SupplySession> session_;
    QPointer<AlarmEngine> engine_;
    int handle_ = -1;
    bool lastOutputOn_ = false;
};
