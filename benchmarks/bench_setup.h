#pragma once
// Set-up the benchmarks share: a session aimed at a simulated supply
// (SessionAimedAt, as the tests make it), and a roster whose slots reach
// simulated supplies on consecutive ports.
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

#include "store/record_set.h"
#include "store/store.h"
#include "store/store_location.h"
#include "tests/single/session_fixture.h"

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

// A new store in `dir`; null, with the reason on stderr, when it does not open.
inline std::unique_ptr<Store> OpenBenchStore(const QTemporaryDir& dir)
{
    OpenStoreResult opened = OpenStore(dir.path(), QLatin1String(DefaultStorePassword));
    if (!opened.store)
        std::fprintf(stderr, "store: %s\n", qPrintable(opened.error));
    return std::move(opened.store);
}
