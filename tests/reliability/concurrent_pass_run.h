#pragma once
// Passes "all at once" of the multi console over supplies that drop, garble,
// truncate, repeat or delay their replies or answer from another port at
// random, counting every slot whose newest sample is neither its own
// supply's reading nor a pass without a reading. Shared by the fault test (a
// few passes per kind) and its benchmark (a thousand).
#include <QObject>
#include <QString>

#include <memory>
#include <random>
#include <vector>

#include "tests/multi/multi_fixture.h"

enum class PassFault { Drop, Garble, Truncate, OtherPort, Repeat, Late, Mixed };

inline QString PassFaultName(PassFault f)
{
    static const char* names[] = {"drop", "garble", "truncate", "other-port", "repeat", "late", "mixed"};
    return QString::fromLatin1(names[int(f)]);
}

// For each line a supply receives: with probability `share` its reply gets
// the fault (one kind drawn per line for Mixed), otherwise none.
class PassFaultInjector {
public:
    PassFaultInjector(SimUdpSupply& supply, quint32 seed, PassFault kind, double share, int lateMs)
        : supply_(supply), rng_(seed)
    {
        connection_ = QObject::connect(&supply, &SimEndpoint::lineReceived, &supply, [this, &supply, kind, share, lateMs](const QString&) {
            std::uniform_real_distribution<double> unit(0.0, 1.0);
            const bool hit = unit(rng_) < share;
            PassFault f = kind;
            if (kind == PassFault::Mixed)
                f = PassFault(std::uniform_int_distribution<int>(0, int(PassFault::Late))(rng_));
            SimFaults& o = supply.faults();
            o.dropFraction = hit && f == PassFault::Drop ? 1.0 : 0.0;
            o.garble = hit && f == PassFault::Garble;
            o.truncate = hit && f == PassFault::Truncate;
            o.otherPort = hit && f == PassFault::OtherPort;
            o.repeat = hit && f == PassFault::Repeat;
            o.delayMs = hit && f == PassFault::Late ? lateMs : 0;
        });
    }

    ~PassFaultInjector()
    {
        QObject::disconnect(connection_);
        const bool silent = supply_.faults().silent;
        supply_.faults() = SimFaults();
        supply_.faults().silent = silent;
    }
    PassFaultInjector(const PassFaultInjector&) = delete;
    PassFaultInjector& operator=(const PassFaultInjector&) = delete;

private:
    SimUdpSupply& supply_;
    std::mt19937 rng_;
    QMetaObject::Connection connection_;
};

struct PassFaultCounts {
    int passes = 0;
    int readings = 0;     // a slot's own supply's reading
    int gaps = 0;         // no reading (-1)
    int misattributed = 0;// any other value
    QString summary() const
    {
        return QStringLiteral("%1 passes: %2 readings, %3 without a reading, %4 misattributed")
            .arg(passes)
            .arg(readings)
            .arg(gaps)
            .arg(misattributed);
    }
};

// Runs `passes` passes and judges every connected slot after each.
// False when a pass did not finish.
inline bool RunFaultPasses(MultiFixture& f, int passes, PassFaultCounts& counts)
{
    for (int p = 0; p < passes; ++p) {
        if (!f.pass())
            return false;
        ++counts.passes;
        for (int k = 0; k < int(f.supplies.size()); ++k) {
            const float v = f.slot(k).Samples[0].voltage;
            if (v == LogNoReading)
                ++counts.gaps;
            else if (v == MultiFixture::spreadVolts(k))
                ++counts.readings;
            else {
                ++counts.misattributed;
                qWarning("pass %d slot %d read %g V", p, k, double(v));
            }
        }
    }
    return true;
}

// 32 supplies polled all at once, two of them silent.
inline bool StartFaultBench(MultiFixture& f)
{
    if (!f.open(32))
        return false;
    f.spreadReadings();
    if (!WriteSetting(f.store->sys(), QStringLiteral("PassMode"), QStringLiteral("1")) || !f.start())
        return false;
    f.supplies[5]->faults().silent = true;
    f.supplies[22]->faults().silent = true;
    return true;
}

// Gives every supply a fault injector of `kind` (replacing the last ones);
// late replies come after the pass's window.
inline void InjectPassFaults(MultiFixture& f, std::vector<std::unique_ptr<PassFaultInjector>>& injectors, PassFault kind,
                             double share, quint32 seed)
{
    injectors.clear();
    for (size_t k = 0; k < f.supplies.size(); ++k)
        injectors.push_back(std::make_unique<PassFaultInjector>(*f.supplies[k], seed + quint32(k), kind, share,
                                                                int(GetdMultiTiming.timeout * 1000) + 30));
}
