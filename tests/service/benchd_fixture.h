#pragma once
// krn-benchd as a child process over a store in a temporary folder whose
// roster rows reach in-process simulated supplies on loopback. The store is
// written before the service starts and closed again, as an operator's GUI
// leaves it.
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

#include "sim/sim_udp_supply.h"
#include "tests/service/service_child.h"
#include "tests/multi/multi_fixture.h"
#include "store/record_set.h"
#include "store/store.h"
#include "store/store_location.h"

// One line a supply received, and when (on the fixture's clock).
struct BenchLine {
    int supply;
    QString line;
    qint64 atMs;
};

class BenchdFixture : public ServiceChild {
public:
    QTemporaryDir dir;
    std::vector<std::unique_ptr<SimUdpSupply>> supplies; // supply k serves slot k
    QList<BenchLine> wire;
    QElapsedTimer clock;

    BenchdFixture() { clock.start(); }
    ~BenchdFixture() { killService(); }

    QString recordings() const { return dir.filePath(QStringLiteral("recordings")); }

    // Starts `count` supplies; rows 00.. reach them and are connected when
    // `connected(k)` says so.
    bool prepare(int count, const std::function<bool(int)>& connected = [](int) { return true; })
    {
        for (int k = 0; k < count; ++k) {
            auto s = std::make_unique<SimUdpSupply>();
            if (!ListenOnRosterPort(*s))
                return false;
            s->model().setPresetVolts(0, 1.0f + float(k));
            QObject::connect(s.get(), &SimEndpoint::lineReceived, s.get(),
                             [this, k](const QString& line) { wire.append({k, line, clock.elapsed()}); });
            supplies.push_back(std::move(s));
        }
        return writeRoster(connected);
    }

    // Writes the roster's connect flags again (the service may be running).
    bool writeRoster(const std::function<bool(int)>& connected)
    {
        OpenStoreResult opened = OpenStore(dir.path(), QLatin1String(DefaultStorePassword));
        if (!opened.store)
            return false;
        RecordSet& roster = opened.store->multiPs();
        for (int k = 0; k < int(supplies.size()); ++k) {
            if (!roster.findFirst({{QStringLiteral("ID"), QStringLiteral("%1").arg(k, 2, 10, QLatin1Char('0'))}}))
                return false;
            roster.edit();
            roster.setField(QStringLiteral("Remote_IP"), QStringLiteral("127.0.0.1"));
            roster.setField(QStringLiteral("Remote_Port"), supplies[size_t(k)]->port());
            roster.setField(QStringLiteral("Location"), QStringLiteral("Rack %1").arg(k));
            roster.setField(QStringLiteral("Connect"), connected(k));
            roster.setField(QStringLiteral("Visible"), true);
            if (!roster.update())
                return false;
        }
        return true;
    }

    QStringList arguments(const QStringList& more = {}) const
    {
        return QStringList{QStringLiteral("--store-dir"), dir.path(), QStringLiteral("--local-port"), QStringLiteral("0"),
                           QStringLiteral("--sample-period"), QStringLiteral("1"), QStringLiteral("--bench-name"),
                           QStringLiteral("test")} +
               more;
    }

    // Starts the service; true once it has loaded its roster.
    bool start(const QStringList& args) { return startService(args, "supplies connected"); }

    // "GETD" lines supply k received after `sinceMs`.
    int polls(int k, qint64 sinceMs = 0) const
    {
        int n = 0;
        for (const BenchLine& w : wire)
            if (w.supply == k && w.atMs >= sinceMs && w.line == QLatin1String("GETD"))
                ++n;
        return n;
    }

    // Waits until each of the supplies `which` was polled `count` times
    // after `sinceMs`.
    bool waitForPolls(const QList<int>& which, int count, qint64 sinceMs = 0, int timeoutMs = 15000)
    {
        return QTest::qWaitFor(
            [&] {
                for (int k : which)
                    if (polls(k, sinceMs) < count)
                        return false;
                return true;
            },
            timeoutMs);
    }

    QString lastLine(int k) const
    {
        for (qsizetype i = wire.size() - 1; i >= 0; --i)
            if (wire[i].supply == k)
                return wire[i].line;
        return QString();
    }

};

inline QList<int> Range(int from, int to)
{
    QList<int> out;
    for (int k = from; k < to; ++k)
        out << k;
    return out;
}
