#include "link/late_reply_settle.h"

#include "link/link_log.h"
#include "link/wait.h"

#include <algorithm>

QCoro::Task<bool> LateReplySettle::settle(ClosingSignal *closing, const std::function<void()> &takeWaiting)
{
    if (!pending_)
        co_return true;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        // Arrivals restart quiet_ while this waits; the loop then waits again.
        if (takeWaiting)
            takeWaiting();
        const qint64 left = std::min<qint64>(settleMs_ - quiet_.elapsed(), LongestSettleMs - waited.elapsed());
        if (left <= 0)
            break;
        if (co_await TimedWait(closing, float(left) / 1000.0f) == WaitEnd::Closing)
            co_return false;
    }
    if (waited.elapsed() > 0)
        qCDebug(krnLink).noquote() << "settled after a time-out: waited" << waited.elapsed() << "ms";
    pending_ = false;
    co_return true;
}
