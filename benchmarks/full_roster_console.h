#pragma once
// What the multi-supply console's benchmarks share: a console on a fresh
// store whose 32 slots are connected, visible and hold a full log (1801
// samples, every one inside a 7200 s window at 4 s a sample), and the
// timing helpers.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "link/closing_signal.h"
#include "multi/multifrm.h"
#include "store/shared_state.h"
#include "store/store.h"
#include "store/store_location.h"

struct FullRosterConsole {
    static constexpr int Period = 4;

    QTemporaryDir dir;
    OpenStoreResult opened;
    SharedState shared;
    ClosingSignal closing;
    std::unique_ptr<MultiFrm> console;

    // False (with the reason on stderr) when the store cannot be opened.
    bool open()
    {
        opened = OpenStore(dir.path(), QLatin1String(DefaultStorePassword));
        if (!opened.store) {
            std::fprintf(stderr, "store: %s\n", qPrintable(opened.error));
            return false;
        }
        console = std::make_unique<MultiFrm>(*opened.store, shared, &closing);
        console->resize(1600, 1000);
        console->show();
        for (int i = 0; i < MaxSupplies; ++i) {
            SupplySlot& s = console->session().syntheticRoster()[size_t(i)];
            s.ID = SlotId(i);
            s.Location = QStringLiteral("Bench %1").arg(i);
            s.Connect = s.Visible = true;
            s.MaxV = 40, s.MaxC = 10, s.MaxW = 200, s.MaxT = 7200;
            for (int k = 0; k < LogCapacity; ++k)
                s.Samples[k] = {float(10 + 5 * std::sin(k / 50.0)), float(1 + 0.5 * std::cos(k / 30.0))};
        }
        console->session().setSamplePeriod(Period);
        return true;
    }
};

// The --runs N option of the command line: at least 1.
inline int RunsOption(const QCoreApplication& app, int defaultRuns)
{
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("runs"), QStringLiteral("Runs."), QStringLiteral("N"), QString::number(defaultRuns)});
    parser.process(app);
    return std::max(1, parser.value(QStringLiteral("runs")).toInt());
}

inline double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

template <class F>
double TimeMs(F&& f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}
