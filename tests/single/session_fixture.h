#pragma once
// A SupplySession without a console window, its link aimed over loopback UDP
// at an in-process simulated supply, with a fresh store in a temporary
// folder. Components over the session (the waveform tab, the step tab) are
// tested on it.
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "link/closing_signal.h"
#include "sim/sim_udp_supply.h"
#include "single/session/supply_session.h"
#include "store/settings.h"
#include "store/shared_state.h"
#include "store/store.h"
#include "store/store_location.h"

// A session whose link is aimed over loopback UDP at `port`, from an
// ephemeral local port.
inline SessionPtr SessionAimedAt(Store& store, SharedState& shared, ClosingSignal* closing, quint16 port)
{
    SessionPtr session = SupplySession::create(store, shared, closing);
    SingleLink& link = session->link();
    link.setLinkMode(1);
    link.setLocalPort(0);
    link.BindLocalAddress(QStringLiteral("127.0.0.1"));
    link.udp().setRemote(QStringLiteral("127.0.0.1"), port);
    return session;
}

// Stores link settings that reach 127.0.0.1:remotePort over UDP from any
// free local port on 127.0.0.1; false when a row is not written.
inline bool StoreLoopbackLinkRows(Store& store, quint16 remotePort)
{
    const std::pair<const char*, QString> rows[] = {
        {"Remote_IP", QStringLiteral("127.0.0.1")},
        {"Remote_Port", QString::number(remotePort)},
        {"Local_IP", QStringLiteral("127.0.0.1")},
        {"Local_port", QStringLiteral("0")},
        {"UsbPort", QStringLiteral("1")},
    };
    for (const auto& [key, value] : rows)
        if (!WriteSetting(store.sys(), QLatin1String(key), value))
            return false;
    return true;
}

// Abandons the session and lets its tasks see that and end.
inline void CloseSession(const SessionPtr& session)
{
    if (!session)
        return;
    session->abandon();
    if (!QTest::qWaitFor([&session] { return session->runningTasks() == 0; }, 3000))
        qWarning("session tasks still running");
}

struct SessionOnSim {
    QTemporaryDir dir;
    std::unique_ptr<Store> store;
    SharedState shared;
    ClosingSignal closing;
    SimUdpSupply supply;
    SessionPtr session;

    // Opens the store, starts the supply and makes the session; false when
    // either does not start.
    bool openSession()
    {
        if (!openStoreAndSupply())
            return false;
        session = SessionAimedAt(*store, shared, &closing, supply.port());
        return true;
    }

    // Opens the store and starts the supply, making no session.
    bool openStoreAndSupply()
    {
        OpenStoreResult opened = OpenStore(dir.path(), QLatin1String(DefaultStorePassword));
        if (!opened.store || !supply.listen())
            return false;
        store = std::move(opened.store);
        return true;
    }

    // Abandons the session and lets its tasks see that and end.
    void closeSession() { CloseSession(session); }
};
