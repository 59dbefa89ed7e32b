#pragma once
// A single-supply session without any window, as the console makes it: not
// aimed anywhere until it loads the link settings from its store, which
// reach the in-process simulated supply on loopback UDP. The serial probe
// sees only the pseudo-terminals a test names (and this machine's ports).
#include <QSignalSpy>
#include <QTest>

#include <QCoro/QCoroTask>

#include "tests/single/session_fixture.h"

inline constexpr int kSequenceMs = 8000;

struct SingleSessionFixture : SessionOnSim {
    // Opens the store (with the supply's address stored unless `withRows`
    // is false) and the supply; makes the session, not loaded.
    bool open(bool withRows = true)
    {
        if (!openStoreAndSupply())
            return false;
        session = SupplySession::create(*store, shared, &closing);
        return !withRows || StoreLoopbackLinkRows(*store, supply.port());
    }

    // Loads the session and identifies the supply at address "00", as the
    // console's opening does; the poll runs afterwards.
    bool loadAndIdentify()
    {
        QCoro::waitFor(session->load());
        QCoro::waitFor(session->changeAddress(QStringLiteral("00")));
        return session->Connected() && session->TimerGETD().isActive();
    }

    QString setting(const char* key) const
    {
        return ReadSetting(store->sys(), QLatin1String(key)).value_or(QStringLiteral("<none>"));
    }

    // Lines the supply received from `from` on.
    QStringList linesFrom(qsizetype from) const { return supply.received().mid(from); }

    // Waits until the supply has received `line` at or after `from`.
    bool waitForLine(qsizetype from, const QString& line) const
    {
        return QTest::qWaitFor([&] { return linesFrom(from).contains(line); }, kSequenceMs);
    }

    ~SingleSessionFixture() { closeSession(); }
};
