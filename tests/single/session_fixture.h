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
#include "store/shared_state.h"
#include "store/store.h"
#include "store/store_location.h"

// A session whose link is aimed over loopback UDP at `port`, from an
// ephemeral local port.
inline SessionPtr SessionAimedAt(Store& store, SharedState& shared, ClosingSignal* closing, quint16 port)
{
    SessionPtr session = SupplySession::create(store, shared, closing);
    SingleLink& link = session->link();
    link.LinkMode = 1;
    link.LocalPort = 0;
    link.BindLocalAddress(QStringLiteral("127.0.0.1"));
    link.Winsock1().setRemote(QStringLiteral("127.0.0.1"), port);
    return session;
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
        OpenStoreResult opened = OpenStore(dir.path(), QLatin1String(DefaultStorePassword));
        if (!opened.store || !supply.listen())
            return false;
        store = std::move(opened.store);
        session = SessionAimedAt(*store, shared, &closing, supply.port());
        return true;
    }

    // Abandons the session and lets its tasks see that and end.
    void closeSession() { CloseSession(session); }
};
