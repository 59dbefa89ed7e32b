// A thousand passes "all at once" of the multi console over 32 in-process
// simulated supplies (two silent) whose replies are dropped, garbled,
// truncated, sent twice, late or from another port (30 % of the replies, a
// kind drawn per reply), counting every slot that shows another supply's
// reading. Prints the counts and the drops by kind; then, for each fault
// kind alone on 30 % of the replies, the share of slots that got a reading
// in --kind-passes passes (the test of the same passes once asked for more
// than half). Never fails.
//
//   QT_QPA_PLATFORM=offscreen bench_concurrent_faults [--passes N] [--kind-passes N]
// Each supply is asked at most every 0.2 s, so a thousand passes take about
// three and a half minutes.
#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QTest>

#include <cstdio>

#include "tests/reliability/concurrent_pass_run.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOptions({{QStringLiteral("passes"), QStringLiteral("Passes."), QStringLiteral("N"), QStringLiteral("1000")},
                       {QStringLiteral("kind-passes"), QStringLiteral("Passes per fault kind."), QStringLiteral("N"),
                        QStringLiteral("8")}});
    parser.process(app);
    const int passes = std::max(1, parser.value(QStringLiteral("passes")).toInt());
    const int kindPasses = std::max(1, parser.value(QStringLiteral("kind-passes")).toInt());
    QStringList kindFigures;

    PassFaultCounts counts;
    GatherDrops drops;
    QElapsedTimer clock;
    {
        MultiFixture f;
        if (!StartFaultBench(f)) {
            std::fprintf(stderr, "the console did not start on 32 simulated supplies\n");
            return 1;
        }
        std::vector<std::unique_ptr<PassFaultInjector>> injectors;
        InjectPassFaults(f, injectors, PassFault::Mixed, 0.3, 7);
        clock.start();
        if (!RunFaultPasses(f, passes, counts))
            std::fprintf(stderr, "a pass did not finish\n");
        drops = f.console->session().passDrops();
        injectors.clear();
        for (PassFault kind : {PassFault::Drop, PassFault::Garble, PassFault::Truncate, PassFault::OtherPort,
                               PassFault::Repeat, PassFault::Late, PassFault::Mixed}) {
            InjectPassFaults(f, injectors, kind, 0.3, quint32(100 * int(kind)));
            PassFaultCounts k;
            const bool finished = RunFaultPasses(f, kindPasses, k);
            injectors.clear();
            QTest::qWait(100);
            kindFigures << QStringLiteral("%1: %2 % of the slots read%3")
                               .arg(PassFaultName(kind))
                               .arg(100.0 * k.readings / std::max(1, kindPasses * 32), 0, 'f', 1)
                               .arg(finished ? QString() : QStringLiteral(" (a pass did not finish)"));
        }
    }
    std::printf("32 supplies all at once, mixed faults on 30 %% of the replies: %s; %.0f ms a pass; "
                "dropped %d from senders not asked, %d second replies, %d after their window\n",
                qPrintable(counts.summary()), double(clock.elapsed()) / std::max(1, counts.passes), drops.foreign,
                drops.repeated, drops.late);
    std::printf("per fault kind, %d passes each (two of 32 supplies silent: at most 93.8 %%; floor once tested: 50 %%): %s\n",
                kindPasses, qPrintable(kindFigures.join(QStringLiteral("; "))));
    return 0;
}
