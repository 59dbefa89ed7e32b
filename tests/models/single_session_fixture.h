#pragma once
// A single-supply session without any window, over a fresh store in a
// temporary folder whose link settings reach an in-process simulated supply
// on loopback UDP; the serial probe sees only the pseudo-terminals a test
// names. Helpers run the session's sequences to their end.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <QCoro/QCoroTask>

#include <memory>

#include "link/closing_signal.h"
#include "sim/sim_udp_supply.h"
#include "single/session/supply_session.h"
#include "store/settings.h"
#include "store/shared_state.h"
#include "store/store.h"
#include "store/store_location.h"

inline constexpr int kSequenceMs = 8000;

struct SingleSessionFixture {
    QTemporaryDir dir;
    std::unique_ptr<Store> store;
    SharedState shared;
    ClosingSignal closing;
    SimUdpSupply supply;
    SessionPtr session;

    // Opens the store (with the UDP supply's address stored unless
    // `withRows` is false) and the supply; makes the session, not loaded.
    bool open(bool withRows = true)
    {
        OpenStoreResult opened = OpenStore(dir.path(), QLatin1String(DefaultStorePassword));
        if (!opened.store || !supply.listen())
            return false;
        store = std::move(opened.store);
        if (withRows) {
            const std::pair<const char*, QString> rows[] = {
                {"Remote_IP", QStringLiteral("127.0.0.1")},
                {"Remote_Port", QString::number(supply.port())},
                {"Local_IP", QStringLiteral("127.0.0.1")},
                {"Local_port", QStringLiteral("0")},
                {"UsbPort", QStringLiteral("1")},
            };
            for (const auto& [key, value] : rows)
                if (!WriteSetting(store->sys(), QLatin1String(key), value))
                    return false;
        }
        session = SupplySession::create(*store, shared, &closing);
        return true;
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

    ~SingleSessionFixture()
    {
        if (!session)
            return;
        session->abandon();
        if (!QTest::qWaitFor([this] { return session->runningTasks() == 0; }, 3000))
            qWarning("session tasks still running");
    }

};
