#pragma once
// The multi-supply console's session without a window against simulated
// supplies on loopback: the socket on an ephemeral port, readings that stay
// apart (supply k reads MultiSupplies::spreadVolts(k)), the roster read and
// identified, and passes run on demand (the poll timer far off).
#include <QCoro/QCoroTask>
#include <QSignalSpy>
#include <QtTest>

#include "multi/session/multi_session.h"
#include "tests/multi/multi_supplies.h"

class MultiSessionFixture : public MultiSupplies {
public:
    MultiSessionPtr session;

    bool start(int count, PassMode mode = PassMode::OneByOne)
    {
        if (!open(count))
            return false;
        spreadReadings();
        session = MultiSession::create(*store, shared, &closing);
        session->setLocalPort(0);
        if (!session->openSocket())
            return false;
        session->setPassMode(mode);
        // A pass falls due only when a test runs one.
        session->setSamplePeriod(600);
        QCoro::waitFor(session->LoadRoster());
        return true;
    }

    // Runs one pass and waits for it.
    bool pass(int timeoutMs = 15000)
    {
        QSignalSpy done(session.get(), &MultiSession::passDone);
        session->launch(session->PollSupplies());
        return done.count() > 0 || done.wait(timeoutMs);
    }

    qint64 firstLineAt(int slot, const QString& mnemonic) const
    {
        for (const WireLine& w : wire)
            if (w.slot == slot && w.line.startsWith(mnemonic))
                return w.atMs;
        return -1;
    }

    ~MultiSessionFixture()
    {
        if (session)
            session->abandon();
    }
};
