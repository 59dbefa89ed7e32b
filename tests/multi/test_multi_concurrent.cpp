// The multi-supply console's pass "all at once": every connected supply is
// asked in one go on the one socket and its reply is told apart by sender.
// Real UDP on loopback against in-process simulated supplies, through the
// console's real widgets.
#include <QLabel>
#include <QLineEdit>

#include "common/bench_events.h"
#include "multi/session/poll_schedule.h"
#include "multi_fixture.h"

namespace {

QStringList Entries(const QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out.append(box->itemText(i));
    return out;
}

} // namespace

class TestMultiConcurrent : public QObject {
    Q_OBJECT
private slots:
    void lateAndSilentSuppliesKeepTheirSlots();
    void theSettingChoosesThePassAndItsPeriods_data();
    void theSettingChoosesThePassAndItsPeriods();
    void sharedAddressPollsOneByOne();
    void setpointsAndOutputsOffKeepEachSupplysSpacing();
};

void TestMultiConcurrent::lateAndSilentSuppliesKeepTheirSlots()
{
    constexpr int Supplies = 32;
    MultiFixture f;
    BenchEvents events;
    f.shared.events = &events;
    QList<SupplyReading> readings;
    connect(&events, &BenchEvents::readingTaken, this, [&](const SupplyReading& r) { readings.append(r); });
    QVERIFY(f.open(Supplies));
    f.spreadReadings();
    QVERIFY(f.start());
    ChooseEntry(f.console->passModeBox(), QStringLiteral("all at once"));
    QCOMPARE(ReadSetting(f.store->sys(), QStringLiteral("PassMode")), std::optional<QString>(QStringLiteral("1")));

    // Two late within the 0.1 s window, two beyond it, two silent.
    const std::map<int, int> lateMs = {{3, 50}, {9, 70}, {17, 130}, {30, 150}};
    for (const auto& [k, ms] : lateMs)
        f.supplies[size_t(k)]->faults().delayMs = ms;
    f.supplies[5]->faults().silent = true;
    f.supplies[22]->faults().silent = true;
    f.wire.clear();
    readings.clear();
    QVERIFY(f.pass());

    // One "GETD" to each, all sent before any supply's reply could end the pass.
    for (int k = 0; k < Supplies; ++k)
        QCOMPARE(f.lines(k), QStringList{QStringLiteral("GETD")});
    for (int k = 0; k < Supplies; ++k) {
        const MultiSample s = f.slot(k).Samples[0];
        const bool missing = k == 5 || k == 22 || k == 17 || k == 30;
        QCOMPARE(s.voltage, missing ? LogNoReading : MultiFixture::spreadVolts(k));
        QCOMPARE(f.slot(k).Samples[1].voltage, MultiFixture::spreadVolts(k)); // the first pass, one by one
        QCOMPARE(f.slot(k).Samples[2].voltage, LogEndMarker);
    }
    QCOMPARE(f.console->session().lastConcurrentPass().asked, Supplies);
    QCOMPARE(f.console->session().lastConcurrentPass().answered, Supplies - 4);

    // One reading per slot, each stamped with its own reply: the late ones
    // at least their delay after the earliest.
    QCOMPARE(readings.size(), Supplies);
    qint64 earliest = std::numeric_limits<qint64>::max();
    for (const SupplyReading& r : readings)
        if (r.ok)
            earliest = std::min(earliest, r.timeMs);
    for (int k = 0; k < Supplies; ++k) {
        const SupplyReading& r = readings[k];
        QCOMPARE(r.supply, SlotSupplyName(k));
        if (k == 3 || k == 9)
            QVERIFY2(r.timeMs - earliest >= lateMs.at(k) - 5, qPrintable(QString::number(r.timeMs - earliest)));
    }

    // The replies past the window come in before the next pass: dropped,
    // counted as late, and never the next pass's reading.
    QTRY_COMPARE(f.console->session().passDrops().late, 2);
    for (const auto& [k, ms] : lateMs)
        f.supplies[size_t(k)]->faults().delayMs = 0;
    f.supplies[17]->model().setPresetVolts(0, 0.5f);
    QVERIFY(f.pass());
    QCOMPARE(f.slot(17).Samples[0].voltage, 0.5f);
    QCOMPARE(f.slot(30).Samples[0].voltage, MultiFixture::spreadVolts(30));
    QCOMPARE(f.slot(5).Samples[0].voltage, LogNoReading);
    QCOMPARE(f.console->session().passDrops().foreign, 0);
    QVERIFY(f.closeConsole());
}

// The stored PassMode row picks the pass when the console opens, and with
// it CmbSample's list; a missing or unknown value is one by one.
void TestMultiConcurrent::theSettingChoosesThePassAndItsPeriods_data()
{
    QTest::addColumn<QString>("stored"); // "-": no row
    QTest::addColumn<int>("mode");
    QTest::newRow("missing") << "-" << 0;
    QTest::newRow("one by one") << "0" << 0;
    QTest::newRow("all at once") << "1" << 1;
    QTest::newRow("unknown") << "2" << 0;
    QTest::newRow("text") << "yes" << 0;
}

void TestMultiConcurrent::theSettingChoosesThePassAndItsPeriods()
{
    QFETCH(QString, stored);
    QFETCH(int, mode);
    MultiFixture f;
    QVERIFY(f.open(2));
    if (stored != QLatin1String("-"))
        QVERIFY(WriteSetting(f.store->sys(), QStringLiteral("PassMode"), stored));
    QVERIFY(f.start());
    QComboBox* pass = f.console->findChild<QComboBox*>(QStringLiteral("CmbPassMode"));
    QVERIFY(pass);
    QCOMPARE(pass->currentIndex(), mode);
    QCOMPARE(int(f.console->session().passMode()), mode);
    const QStringList oneByOne = SamplePeriodEntries();
    QCOMPARE(Entries(f.console->samplePeriodBox()), mode == 1 ? QStringList({"1S", "2S"}) + oneByOne : oneByOne);
    QCOMPARE(f.console->samplePeriodBox()->currentText(), QStringLiteral("  6S"));
    // Reading the row adds none.
    QCOMPARE(ReadSetting(f.store->sys(), QStringLiteral("PassMode")).has_value(), stored != QLatin1String("-"));

    // All at once, "1S": the period is a second.
    ChooseEntry(pass, QStringLiteral("all at once"));
    ChooseEntry(f.console->samplePeriodBox(), QStringLiteral("1S"));
    QCOMPARE(f.console->session().samplePeriod(), 1);
    QVERIFY(f.pass());
    QCOMPARE(f.slot(1).Samples[0].voltage, 2.0f);
    // Back to one by one: "1S" and "2S" go, the shortest period left is taken.
    ChooseEntry(pass, QStringLiteral("one by one"));
    QCOMPARE(Entries(f.console->samplePeriodBox()), oneByOne);
    QCOMPARE(f.console->samplePeriodBox()->currentText(), QStringLiteral("  4S"));
    QCOMPARE(f.console->session().samplePeriod(), 4);
    QCOMPARE(ReadSetting(f.store->sys(), QStringLiteral("PassMode")), std::optional<QString>(QStringLiteral("0")));
    QVERIFY(f.closeConsole());
}

// Two connected slots at one address and port cannot be told apart: the
// console says so and polls the bench one by one, on the usual wire.
void TestMultiConcurrent::sharedAddressPollsOneByOne()
{
    MultiFixture f;
    QVERIFY(f.open(3));
    QVERIFY(f.setRow(2, QStringLiteral("127.0.0.1"), f.supplies[0]->port(), true, true));
    QVERIFY(WriteSetting(f.store->sys(), QStringLiteral("PassMode"), QStringLiteral("1")));
    QVERIFY(f.start());
    QTRY_COMPARE(f.prompter->texts(QStringLiteral("notice")).size(), 1);
    QVERIFY2(f.prompter->texts(QStringLiteral("notice")).first().contains(QStringLiteral("00 and 02 (127.0.0.1:%1)")
                                                                               .arg(f.supplies[0]->port())),
             qPrintable(f.prompter->texts(QStringLiteral("notice")).first()));
    f.wire.clear();
    QVERIFY(f.pass());
    // One by one: each exchange and its pause before the next supply.
    const QList<WireLine> getd = f.linesStarting(QStringLiteral("GETD"));
    QCOMPARE(getd.size(), 3);
    QCOMPARE(getd[0].slot, 0);
    QCOMPARE(getd[1].slot, 1);
    QCOMPARE(getd[2].slot, 0);
    for (int k = 1; k < 3; ++k)
        QVERIFY2(getd[k].atMs - getd[k - 1].atMs >= 95, "the pause between supplies");
    QCOMPARE(f.console->session().lastConcurrentPass().asked, 0);
    // Said once, not at every pass.
    QCOMPARE(f.prompter->texts(QStringLiteral("notice")).size(), 1);

    // Its own address again: all at once from the next pass on.
    QVERIFY(f.setRow(2, QStringLiteral("127.0.0.1"), f.supplies[2]->port(), true, true));
    f.console->session().setSlotAddress(2, f.slot(2).Remote_IP, qint16(f.supplies[2]->port()));
    f.wire.clear();
    QVERIFY(f.pass());
    QCOMPARE(f.console->session().lastConcurrentPass().asked, 3);
    QCOMPARE(f.slot(2).Samples[0].voltage, 3.0f);
    QVERIFY(f.closeConsole());
}

// Between passes the setpoints and "All outputs off" keep their own
// exchanges, and no supply hears two commands within 0.2 s.
void TestMultiConcurrent::setpointsAndOutputsOffKeepEachSupplysSpacing()
{
    MultiFixture f;
    QVERIFY(f.open(3));
    QVERIFY(WriteSetting(f.store->sys(), QStringLiteral("PassMode"), QStringLiteral("1")));
    QVERIFY(f.start());
    f.console->selectSupply(1);
    f.wire.clear();
    QVERIFY(f.pass());
    QLineEdit* v = f.console->findChild<QLineEdit*>(QStringLiteral("TextSetVC(0)"));
    v->setText(QStringLiteral("7.5"));
    QTest::keyClick(v, Qt::Key_Return);
    QTRY_COMPARE(f.lines(1), (QStringList{"GETD", "VOLT0750"}));
    QVERIFY(f.pass());
    QCOMPARE(f.slot(1).Samples[0].voltage, 7.5f);
    Control<QAction>(f.console, "AllOutputsOff")->trigger();
    QTRY_COMPARE(f.linesStarting(QStringLiteral("SOUT")).size(), 3);
    QTRY_COMPARE(f.prompter->texts(QStringLiteral("notice")),
                 QStringList{QStringLiteral("Every connected supply answered: its output is off.")});
    QVERIFY(f.pass());
    QCOMPARE(f.slot(1).Samples[0].voltage, 0.0f); // its output is off
    QCOMPARE(f.lines(1), (QStringList{"GETD", "VOLT0750", "GETD", "SOUT0", "GETD"}));
    for (int k = 0; k < 3; ++k) {
        qint64 last = -1000;
        for (const WireLine& w : f.wire) {
            if (w.slot != k)
                continue;
            QVERIFY2(w.atMs - last >= 195, qPrintable(QStringLiteral("slot %1: %2 after %3 ms").arg(k).arg(w.line).arg(w.atMs - last)));
            last = w.atMs;
        }
    }
    QVERIFY(f.closeConsole());
}

QTEST_MAIN(TestMultiConcurrent)
#include "test_multi_concurrent.moc"
