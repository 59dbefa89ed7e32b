#pragma once
// Simulated supplies for the multi-supply console on loopback, without
// widgets: a fresh store in a temporary folder whose roster rows reach them,
// and every line each supply received, with when it came.
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <memory>
#include <vector>

#include "link/closing_signal.h"
#include "sim/sim_udp_supply.h"
#include "store/record_set.h"
#include "store/settings.h"
#include "store/shared_state.h"
#include "store/store.h"
#include "store/store_location.h"

// One line a supply received, with the supply's slot and when it came.
struct WireLine {
    int slot;
    QString line;
    qint64 atMs;
};

// Roster ports for the simulated supplies stay below the ephemeral range:
// a supply listens on the first free port from a per-process start.
inline bool ListenOnRosterPort(SimUdpSupply& supply)
{
    static int next = 20000 + int(QCoreApplication::applicationPid() % 5000) * 2;
    for (int tries = 0; tries < 2000; ++tries) {
        const int port = next++;
        if (next > 32767)
            next = 20000;
        if (supply.listen(QHostAddress::LocalHost, quint16(port)))
            return true;
    }
    return false;
}

class MultiSupplies {
public:
    QTemporaryDir dir;
    std::unique_ptr<Store> store;
    SharedState shared;
    ClosingSignal closing;
    std::vector<std::unique_ptr<SimUdpSupply>> supplies; // supply k serves slot k
    QList<WireLine> wire;
    QElapsedTimer clock;

    MultiSupplies() { clock.start(); }

    // Opens a new store and starts `count` supplies; roster rows 00.. reach
    // them, connected and visible. Supply k's preset A is 1 + k volts, so
    // every supply reads differently.
    bool open(int count)
    {
        OpenStoreResult opened = OpenStore(dir.path(), QLatin1String(DefaultStorePassword));
        if (!opened.store)
            return false;
        store = std::move(opened.store);
        for (int k = 0; k < count; ++k) {
            auto s = std::make_unique<SimUdpSupply>();
            if (!ListenOnRosterPort(*s))
                return false;
            s->model().setPresetVolts(0, 1.0f + float(k));
            SimUdpSupply* raw = s.get();
            QObject::connect(raw, &SimEndpoint::lineReceived, raw,
                             [this, k](const QString& line) { wire.append({k, line, clock.elapsed()}); });
            if (!setRow(k, QStringLiteral("127.0.0.1"), raw->port(), true, true))
                return false;
            supplies.push_back(std::move(s));
        }
        return true;
    }

    // Readings that stay apart for a whole roster (1 + k volts stop at the
    // range's 16 V): supply k reads spreadVolts(k).
    static float spreadVolts(int k) { return 1.0f + 0.25f * float(k); }
    void spreadReadings()
    {
        for (size_t k = 0; k < supplies.size(); ++k)
            supplies[k]->model().setPresetVolts(0, spreadVolts(int(k)));
    }

    bool setRow(int slot, const QVariant& ip, const QVariant& port, bool connect, bool visible)
    {
        RecordSet& roster = store->multiPs();
        if (!roster.findFirst({{QStringLiteral("ID"), QStringLiteral("%1").arg(slot, 2, 10, QLatin1Char('0'))}}))
            return false;
        roster.edit();
        roster.setField(QStringLiteral("Remote_IP"), ip);
        roster.setField(QStringLiteral("Remote_Port"), port);
        roster.setField(QStringLiteral("Location"), QStringLiteral("Rack %1").arg(slot));
        roster.setField(QStringLiteral("Connect"), connect);
        roster.setField(QStringLiteral("Visible"), visible);
        return bool(roster.update());
    }

    // The lines one supply received, in order.
    QStringList lines(int slot) const
    {
        QStringList out;
        for (const WireLine& w : wire)
            if (w.slot == slot)
                out.append(w.line);
        return out;
    }
    QList<WireLine> linesStarting(const QString& mnemonic) const
    {
        QList<WireLine> out;
        for (const WireLine& w : wire)
            if (w.line.startsWith(mnemonic))
                out.append(w);
        return out;
    }
};
