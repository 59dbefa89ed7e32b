// "Run" and "Stop" on the waveform tab against the in-process simulated
// supply: the exact lines on the wire (both tables, then "RUNP"), the locks
// and captions, "STOP" with the pair that was started, failed replies, and a
// run whose readings follow the waveform.
#include "waveform_fixture.h"

class TestWaveformRun : public QObject {
    Q_OBJECT
private slots:
    void runAndStop();
    void failedRunStaysIdle();
    void failedStopStaysRunning();
    void readingsFollowTheRun();
};

void TestWaveformRun::runAndStop()
{
    TabFixture f;
    QVERIFY(f.open());
    f.setSampleTables(QStringLiteral("B-C"));
    QSignalSpy runningChanged(f.waveform.get(), &WaveformProgram::runningChanged);
    int from = int(f.supply.received().size());
    QTest::mouseClick(f.runStop(), Qt::LeftButton);
    QVERIFY(!f.runStop()->isEnabled());
    QVERIFY(!f.preview()->isEnabled());
    QVERIFY(f.waitSequenceEnd(from, QStringLiteral("RUNP12")));
    // Both tables go up before "RUNP", without a poll in between.
    QCOMPARE(sequenceLines(f.linesFrom(from, QStringLiteral("VOLT")), QStringLiteral("RUNP12")),
             PresetLines + TransitLines + QStringList{QStringLiteral("RUNP12")});
    QCOMPARE(f.runStop()->text(), QStringLiteral("Stop"));
    QVERIFY(f.runStop()->isEnabled());
    QVERIFY(f.runStop()->hasFocus());
    for (QWidget* w : {static_cast<QWidget*>(f.apply(0)), static_cast<QWidget*>(f.apply(1)),
                       static_cast<QWidget*>(f.pairs()), static_cast<QWidget*>(f.grid(0)),
                       static_cast<QWidget*>(f.grid(1)), static_cast<QWidget*>(f.preview())})
        QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
    QCOMPARE(runningChanged.count(), 1);
    QCOMPARE(runningChanged.first().first().toBool(), true);
    QVERIFY(f.supply.model().running());
    QCOMPARE(f.supply.model().runFrom(), 1);
    QCOMPARE(f.supply.model().runTo(), 2);

    // A re-identification re-selects the first pair; "Stop" still names the
    // pair that was started.
    f.waveform->fillFromIdentification(true);
    QCOMPARE(f.pairs()->currentText(), QStringLiteral("A-B"));
    from = int(f.supply.received().size());
    QTest::mouseClick(f.runStop(), Qt::LeftButton);
    QVERIFY(f.waitSequenceEnd(from, QStringLiteral("STOP12")));
    QCOMPARE(sequenceLines(f.linesFrom(from, QStringLiteral("STOP")), QStringLiteral("STOP12")),
             QStringList{QStringLiteral("STOP12")});
    QCOMPARE(f.runStop()->text(), QStringLiteral("Run"));
    QVERIFY(!f.supply.model().running());
    for (QWidget* w : {static_cast<QWidget*>(f.apply(0)), static_cast<QWidget*>(f.pairs()),
                       static_cast<QWidget*>(f.grid(0)), static_cast<QWidget*>(f.grid(1)),
                       static_cast<QWidget*>(f.preview()), static_cast<QWidget*>(f.runStop())})
        QVERIFY2(w->isEnabled(), qPrintable(w->objectName()));
    QCOMPARE(runningChanged.count(), 2);
    QCOMPARE(runningChanged.last().first().toBool(), false);
}


void TestWaveformRun::failedRunStaysIdle()
{
    TabFixture f;
    QVERIFY(f.open());
    f.setSampleTables(QStringLiteral("C-A"));
    QSignalSpy runningChanged(f.waveform.get(), &WaveformProgram::runningChanged);
    f.unanswered[QStringLiteral("RUNP")] = 2;
    const int from = int(f.supply.received().size());
    QTest::mouseClick(f.runStop(), Qt::LeftButton);
    QVERIFY(f.waitSequenceEnd(from, QStringLiteral("RUNP20")));
    const QStringList lines = f.linesFrom(from, QStringLiteral("RUNP"));
    QCOMPARE(lines.mid(0, 2), QStringList({"RUNP20", "RUNP20"}));
    QTRY_VERIFY(f.runStop()->isEnabled());
    QCOMPARE(f.runStop()->text(), QStringLiteral("Run"));
    QVERIFY(f.preview()->isEnabled()); // the enable rule was evaluated again
    QVERIFY(f.apply(0)->isEnabled() && f.pairs()->isEnabled() && f.grid(0)->isEnabled());
    QCOMPARE(runningChanged.count(), 0);
}


void TestWaveformRun::failedStopStaysRunning()
{
    TabFixture f;
    QVERIFY(f.open());
    f.setSampleTables();
    int from = int(f.supply.received().size());
    QTest::mouseClick(f.runStop(), Qt::LeftButton);
    QVERIFY(f.waitSequenceEnd(from, QStringLiteral("RUNP01")));
    QCOMPARE(f.runStop()->text(), QStringLiteral("Stop"));

    f.unanswered[QStringLiteral("STOP")] = 2;
    from = int(f.supply.received().size());
    QTest::mouseClick(f.runStop(), Qt::LeftButton);
    QVERIFY(f.waitSequenceEnd(from, QStringLiteral("STOP01")));
    QCOMPARE(f.linesFrom(from, QStringLiteral("STOP")).mid(0, 2), QStringList({"STOP01", "STOP01"}));
    QTRY_VERIFY(f.runStop()->isEnabled());
    QCOMPARE(f.runStop()->text(), QStringLiteral("Stop"));
    QVERIFY(!f.apply(0)->isEnabled() && !f.grid(0)->isEnabled() && !f.preview()->isEnabled());

    // Pressed again, it stops.
    from = int(f.supply.received().size());
    QTest::mouseClick(f.runStop(), Qt::LeftButton);
    QVERIFY(f.waitSequenceEnd(from, QStringLiteral("STOP01")));
    QTRY_COMPARE(f.runStop()->text(), QStringLiteral("Run"));
}


void TestWaveformRun::readingsFollowTheRun()
{
    TabFixture f;
    // The supply's clock is the test's: the run is read at chosen moments.
    f.supply.model().setClock([&f] { return f.simTime; });
    f.supply.model().setLoadOhms(100);
    QVERIFY(f.open());
    WaveformTables t = WaveformTables::withTitles();
    const float volts[3] = {2.0f, 10.0f, 6.0f};
    const int dwell[3] = {4, 4, 4};
    const int transit[6] = {2, 2, 2, 2, 2, 2};
    t.fill(volts, dwell, transit);
    f.waveform->setTables(t, QStringLiteral("A-B"));
    const int from = int(f.supply.received().size());
    QTest::mouseClick(f.runStop(), Qt::LeftButton);
    QVERIFY(f.waitSequenceEnd(from, QStringLiteral("RUNP01")));
    QCOMPARE(f.runStop()->text(), QStringLiteral("Stop"));

    // The supply runs A (4 s), the ramp to B (2 s), B (4 s), the ramp back.
    const std::pair<qint64, const char*> moments[] = {
        {1000, "2.00"}, {5000, "6.00"}, {7000, "10.00"}, {11500, "4.00"}, {13000, "2.00"}};
    for (const auto& [ms, expected] : moments) {
        f.simTime = ms;
        QTRY_COMPARE_WITH_TIMEOUT(ReadoutVoltageText(f.session->readout()), QLatin1String(expected), 5000);
    }
}


QTEST_MAIN(TestWaveformRun)
#include "test_waveform_run.moc"
