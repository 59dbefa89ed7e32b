#pragma once
// Set-up the benchmarks share: a session aimed at a simulated supply, and a
// roster whose slots reach simulated supplies on consecutive ports.
#include <QString>

#include "link/closing_signal.h"
#include "single/supply_session.h"
#include "store/record_set.h"
#include "store/store.h"

// A session whose link is aimed over loopback UDP at `port`, from an
// ephemeral local port.
inline SessionPtr BenchSessionAimedAt(Store& store, SharedState& shared, ClosingSignal* closing, quint16 port)
{
    SessionPtr session = SupplySession::create(store, shared, closing);
    SingleLink& link = session->link();
    link.LinkMode = 1;
    link.LocalPort = 0;
    link.BindLocalAddress(QStringLiteral("127.0.0.1"));
    link.Winsock1().setRemote(QStringLiteral("127.0.0.1"), port);
    return session;
}

// Slots 00 .. count-1 reach 127.0.0.1 at firstPort + slot, connected and
// visible. False when a row is missing.
inline bool AimRosterAt(Store& store, int firstPort, int count)
{
    RecordSet& roster = store.multiPs();
    for (int k = 0; k < count; ++k) {
        if (!roster.findFirst({{QStringLiteral("ID"), QStringLiteral("%1").arg(k, 2, 10, QLatin1Char('0'))}}))
            return false;
        roster.edit();
        roster.setField(QStringLiteral("Remote_IP"), QStringLiteral("127.0.0.1"));
        roster.setField(QStringLiteral("Remote_Port"), firstPort + k);
        roster.setField(QStringLiteral("Connect"), true);
        roster.setField(QStringLiteral("Visible"), true);
        roster.update();
    }
    return true;
}
