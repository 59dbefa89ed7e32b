// The console's shut-down: "ENDS" to an identified supply, then the window goes.
#include "single/mainfrm.h"

#include <QLineEdit>

#include "link/command_set.h"
#include "single/log/data_log_tab.h"
#include "store/shared_state.h"

QCoro::Task<void> MainFrm::Form_Unload()
{
    link_.Winsock1().close();
    TimerGETD.stop();
    dataLog->stopSampling();
    // A sequence in flight finishes its exchange first.
    auto guard = co_await link_.exchangeLock().guard();
    if (RatedV > 0) {
        co_await link_.WaitSeconds(0.1f);
        const QString reply = co_await link_.SendCommand(QStringLiteral("ENDS"), QString(), NoDataMinLength, 0.2f);
        if (reply.isEmpty())
            co_await link_.SendCommand(QStringLiteral("ENDS"), QString(), NoDataMinLength, 0.2f);
    }
    TimerGETD.stop();
    ClearSetpoints();
    dataLog->stopSampling();
    shared_.MainFrmOpen = false;
    unloadDone_ = true;
    guard.release();
    emit unloaded();
}

void MainFrm::ClearSetpoints()
{
    SetpointPending[0] = false;
    SetpointPending[1] = false;
    ui.TextSetVC[0]->clear();
    ui.TextSetVC[1]->clear();
}
