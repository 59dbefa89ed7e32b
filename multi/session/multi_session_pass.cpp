// The poll pass that asks every connected supply at once: "GETD" to each in
// slot order, back to back on the one socket, and one reply window for all.
#include "multi/session/multi_session.h"

#include <QElapsedTimer>

#include <algorithm>
#include <vector>

#include "common/bench_events.h"
#include "common/ipv4_address.h"
#include "multi/session/poll_schedule.h"

void MultiSession::setPassMode(PassMode mode)
{
    passMode_ = mode;
    pacing_.setOn(mode == PassMode::AllAtOnce);
    if (mode == PassMode::OneByOne)
        gather_.forget();
    // A new choice tells about shared addresses afresh.
    sharedAddresses_.clear();
}

QCoro::Task<bool> MultiSession::pollAllAtOnce()
{
    if (passMode_ != PassMode::AllAtOnce)
        co_return false;
    // Replies are told apart by their sender only: two slots at one address
    // and port would take each other's readings.
    const QString shared = SharedAddressText(slots_.data(), MaxSupplies);
    if (shared != sharedAddresses_) {
        sharedAddresses_ = shared;
        if (!shared.isEmpty())
            emit sharedAddressFound(shared);
    }
    pacing_.setOn(shared.isEmpty());
    if (!shared.isEmpty()) {
        gather_.forget();
        co_return false;
    }

    auto guard = co_await exchangeLock().guard();
    if (stopping() || !pollingOn_)
        co_return true;
    // The pass goes out once every supply may be asked again.
    qint64 waitMs = 0;
    for (int i = 0; i < MaxSupplies; ++i)
        if (slots_[size_t(i)].Connect)
            waitMs = std::max(waitMs, pacing_.waitMs(i));
    if (waitMs > 0) {
        co_await link_.MultiWaitSeconds(float(waitMs) / 1000.0f);
        if (stopping() || !pollingOn_)
            co_return true;
    }

    // Every connected slot shifts; one without a usable address is sent
    // nothing and gets no reading, as in the pass one by one.
    std::vector<int> polled;
    std::vector<int> asked;
    std::vector<GatherTarget> targets;
    for (int i = 0; i < MaxSupplies; ++i) {
        SupplySlot& slot = slots_[size_t(i)];
        if (!slot.Connect)
            continue;
        slot.Samples.shift();
        polled.push_back(i);
        if (!HasUsableAddress(slot))
            continue;
        asked.push_back(i);
        targets.push_back({*ParseDottedIpv4(slot.Remote_IP), quint16(slot.Remote_Port)});
        pacing_.sent(i);
    }
    QElapsedTimer clock;
    clock.start();
    const std::optional<std::vector<GatheredReply>> replies =
        co_await gather_.run(std::move(targets), QStringLiteral("GETD"), GetdMultiTiming.timeout, &closing_);
    if (!replies || stopping())
        co_return true;

    const qint64 windowEndMs = BenchNowMs();
    ConcurrentPassFigures figures;
    figures.asked = int(asked.size());
    qint64 earliestUs = -1, latestUs = -1;
    size_t next = 0;
    for (int i : polled) {
        SupplySlot& slot = slots_[size_t(i)];
        const GatheredReply* reply = next < asked.size() && asked[next] == i ? &(*replies)[next++] : nullptr;
        slot.Samples[0] = SampleFromGetd(reply ? reply->text : QString());
        CountPoll(slot, slot.Samples[0].voltage != LogNoReading);
        // Stamped with the slot's own reply time: a pass's readings line up.
        reportReading(i, slot.Samples[0], reply && reply->answered ? reply->atMs : windowEndMs);
        if (reply && reply->answered) {
            ++figures.answered;
            earliestUs = earliestUs < 0 ? reply->afterUs : std::min(earliestUs, reply->afterUs);
            latestUs = std::max(latestUs, reply->afterUs);
        }
    }
    figures.firstSendToLastSampleUs = clock.nsecsElapsed() / 1000;
    figures.replySpreadUs = latestUs >= 0 ? latestUs - earliestUs : 0;
    lastConcurrent_ = figures;
    guard.release();
    for (int i : polled)
        emit slotPolled(i);
    co_return true;
}
