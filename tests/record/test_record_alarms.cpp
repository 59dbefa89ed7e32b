// krn-record alarms run as the program it is, on a recording with known
// alarm counts: raises per 10 minutes, the busiest rules and supplies, the
// time in flood and the mean time to acknowledge.
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "record_fixture.h"

namespace {

struct Run {
    int exitCode = -1;
    QString out, err;
};

Run KrnRecordAlarms(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(KRN_RECORD_TOOL), QStringList{QStringLiteral("alarms")} + args);
    Run r;
    if (!p.waitForFinished(30000))
        return r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

qint64 At(int h, int mi, int s = 0)
{
    return BerlinMs(2027, 1, 4, h, mi, s);
}

} // namespace

class TestRecordAlarms : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    // 10:00-10:10 slot-03 "chatter" raises and clears 15 times (a flood),
    // and slot-07 "hot" once, acknowledged after 60 s; 10:20-10:30
    // "chatter" three times more; 10:41 the single supply's "lost",
    // acknowledged after 30 s.
    void initTestCase()
    {
        UseBerlinTime();
        RecordWriter w(dir.path(), QStringLiteral("alarms"));
        const auto raise = [&](const QString& supply, const QString& rule, qint64 t) {
            w.addEvent({supply, t, QStringLiteral("alarm_active"),
                        QStringLiteral("rule=%1 kind=voltage_high value=5.01 severity=warning action=notify").arg(rule)});
        };
        const auto event = [&](const QString& supply, const QString& name, const QString& rule, qint64 t) {
            w.addEvent({supply, t, name, QStringLiteral("rule=%1 kind=voltage_high value=4.9").arg(rule)});
        };
        for (int k = 0; k < 15; ++k) {
            raise(SlotSupplyName(3), QStringLiteral("chatter"), At(10, 0) + k * 30000);
            event(SlotSupplyName(3), QStringLiteral("alarm_cleared"), QStringLiteral("chatter"), At(10, 0) + k * 30000 + 10000);
        }
        raise(SlotSupplyName(7), QStringLiteral("hot"), At(10, 5));
        event(SlotSupplyName(7), QStringLiteral("alarm_acknowledged"), QStringLiteral("hot"), At(10, 6));
        for (int k = 0; k < 3; ++k)
            raise(SlotSupplyName(3), QStringLiteral("chatter"), At(10, 21 + k));
        raise(SingleSupplyName(), QStringLiteral("lost"), At(10, 41));
        event(SingleSupplyName(), QStringLiteral("alarm_acknowledged"), QStringLiteral("lost"), At(10, 41, 30));
        w.addEvent({SingleSupplyName(), At(10, 50), QStringLiteral("output"), QStringLiteral("on=0")});
        QVERIFY(w.close());
    }

    void reportsTheLoad_data()
    {
        QTest::addColumn<QStringList>("range");
        QTest::addColumn<QStringList>("expected"); // lines the report holds
        QTest::newRow("all") << QStringList{}
                             << QStringList{
                                    "alarms raised: 20",
                                    "period: 2027-01-04T10:00:00.000+01:00 to 2027-01-04T10:50:00.000+01:00 (5 periods of 10 minutes)",
                                    "alarms per 10 minutes: mean 4.00, peak 16 at 2027-01-04T10:00:00.000+01:00",
                                    "time in flood (more than 10 in 10 minutes): 10 min of 50 min (20.0 %)",
                                    "mean time to acknowledge: 45.0 s (2 of 20 acknowledged)",
                                    "      18  chatter",
                                    "      18  slot-03",
                                    "       1  single",
                                    "  2027-01-04T10:00:00.000+01:00      16  flood",
                                    "  2027-01-04T10:20:00.000+01:00       3",
                                };
        QTest::newRow("from and to")
            << QStringList{"--from", "2027-01-04T10:15", "--to", "2027-01-04T10:35"}
            << QStringList{
                   "alarms raised: 3",
                   "period: 2027-01-04T10:10:00.000+01:00 to 2027-01-04T10:40:00.000+01:00 (3 periods of 10 minutes)",
                   "time in flood (more than 10 in 10 minutes): 0 min of 30 min (0.0 %)",
                   "mean time to acknowledge: none acknowledged",
               };
    }
    void reportsTheLoad()
    {
        QFETCH(QStringList, range);
        QFETCH(QStringList, expected);
        const Run r = KrnRecordAlarms(QStringList{dir.path()} + range);
        QCOMPARE(r.exitCode, 0);
        const QStringList lines = r.out.split(QLatin1Char('\n'));
        for (const QString& line : expected)
            QVERIFY2(lines.contains(line), qPrintable(QStringLiteral("no line \"%1\" in:\n%2").arg(line, r.out)));
        // Most first: the chattering rule heads its list.
        QVERIFY(r.out.indexOf(QStringLiteral("most frequent rules:\n      ")) >= 0);
    }

    void refusesBadArguments_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("reason");
        QTest::newRow("unknown option") << QStringList{"--supply", "x"} << 2 << "--supply goes with export";
        QTest::newRow("bad time") << QStringList{"--from", "soon"} << 2 << "--from needs a time";
        QTest::newRow("from after to") << QStringList{"--from", "2027-01-05", "--to", "2027-01-04"} << 2
                                       << "--from is after --to";
    }
    void refusesBadArguments()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, reason);
        const Run r = KrnRecordAlarms(QStringList{dir.path()} + args);
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2(r.err.contains(reason), qPrintable(r.err));
        QTemporaryDir empty;
        QCOMPARE(KrnRecordAlarms({empty.path()}).exitCode, 1);
    }
};

QTEST_GUILESS_MAIN(TestRecordAlarms)
#include "test_record_alarms.moc"
