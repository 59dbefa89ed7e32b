// The poll timer and the poll tick: requests first, then the timed program's
// step, then "GETD" and the LCD readout.
#include "single/mainfrm.h"

#include "link/closing_signal.h"
#include "link/command_set.h"
#include "single/lcd_panel.h"
#include "single/log/data_log_tab.h"

void MainFrm::TimerGETD_Timer()
{
    if (closing()) {
        requestUnload();
        return;
    }
    // Ticks never overlap: one that falls due while a sequence holds the
    // link is skipped; the next comes within a period.
    if (!link_.exchangeLock().tryLock())
        return;
    launch(pollTickLocked());
}

QCoro::Task<void> MainFrm::pollTickLocked()
{
    ExchangeLock::Guard guard(link_.exchangeLock(), std::adopt_lock);
    co_await PollTick();
    guard.release();
    if (closing())
        requestUnload();
    emit tickDone();
}

QCoro::Task<void> MainFrm::PollTick()
{
    if (co_await ServeRequests())
        co_return;
    co_await ApplyPendingStep();

    co_await link_.WaitSeconds(0.1f);
    LastReply = co_await link_.SendCommand(QStringLiteral("GETD"), QString(), GetdMinLength, 0.2f);
    if (!IsGoodGetd(LastReply))
        LastReply = co_await link_.SendCommand(QStringLiteral("GETD"), QString(), GetdMinLength, 0.2f);
    if (closing())
        co_return;

    ReadoutAction action;
    if (IsGoodGetd(LastReply)) {
        const GetdReading reading = DecodeGetd(LastReply);
        action = readout.ValidReading(reading.volts, reading.amps, reading.constantVoltage);
    } else {
        action = readout.InvalidReading(dataLog->data().LiveLog[0].voltage < 0);
    }
    LCD->ApplyReadoutAction(action, readout);
}

QCoro::Task<void> MainFrm::ApplyPendingStep()
{
    co_return;
}
