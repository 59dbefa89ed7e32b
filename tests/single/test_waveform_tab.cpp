// The waveform tab driven through its real widgets on the offscreen
// platform against the in-process simulated supply: the controls and the
// tables filled by the identification, the cell editor, the uploads with
// their exact lines on the wire and resends, the step runner's lock, the
// preset upload after a voltage setpoint, and editing in the preview.
#include "waveform_fixture.h"

namespace {

QCoro::Task<void> ConnectInto(SessionPtr session, bool* ok)
{
    *ok = co_await session->ConnectSupply();
}

// An identification under the exchange lock, as the console runs one while
// it polls: never two exchanges on the link at once.
bool ConnectExclusive(SessionPtr session)
{
    bool ok = false;
    QCoro::waitFor(session->Exclusive([session, &ok] { return ConnectInto(session, &ok); }));
    return ok;
}

} // namespace

class TestWaveformTab : public QObject {
    Q_OBJECT
private slots:
    void controlsAndFill();
    void cellEditor();
    void uploadsOnTheWire_data();
    void uploadsOnTheWire();
    void uploadResendsOnce();
    void silentSupplyKeepsRememberedTimes();
    void wrongLengthReplyIsNotAccepted();
    void stepRunnerLock();
    void presetUploadAfterVoltageSetpoint();
    void previewDropWritesCells();
};

void TestWaveformTab::controlsAndFill()
{
    TabFixture f;
    f.supply.model().setDwellSeconds(1, 9);
    f.supply.model().setTransitSeconds(2, 11);
    QVERIFY(f.open());
    for (const char* name : {"FGrid1(0)", "FGrid1(1)", "TextS(0)", "TextS(1)", "CmdSDLT(0)", "CmdSDLT(1)", "CmbSW",
                             "CmdRunStopSWT", "PSW"})
        QVERIFY2(f.tab->findChild<QWidget*>(QLatin1String(name)), name);
    QCOMPARE(f.runStop()->text(), QStringLiteral("Run"));
    QCOMPARE(f.apply(0)->text(), QStringLiteral("Apply"));
    QStringList items;
    for (int i = 0; i < f.pairs()->count(); ++i)
        items << f.pairs()->itemText(i);
    QCOMPARE(items, QStringList({"A-B", "A-C", "B-A", "B-C", "C-A", "C-B"}));

    // The identification filled voltages, dwell and transit times.
    const WaveformTables& t = f.waveform->tables();
    QCOMPARE(t.presets[PresetVoltageCell(0)], QStringLiteral("5"));
    QCOMPARE(t.presets[PresetVoltageCell(2)], QStringLiteral("3.3"));
    QCOMPARE(t.presets[PresetDwellCell(1)], QStringLiteral("9"));
    QCOMPARE(t.transits[TransitTimeCell(2)], QStringLiteral("11"));
    QCOMPARE(f.grid(0)->item(1, 0)->text(), QStringLiteral("Voltage(V)"));
    QCOMPARE(f.grid(0)->item(1, 3)->text(), QStringLiteral("3.3"));
    QCOMPARE(f.grid(1)->item(0, 3)->text(), QStringLiteral("C-A"));
    QCOMPARE(f.pairs()->currentText(), QStringLiteral("A-B"));
    QCOMPARE(f.waveform->model().period, 5 + 9);
    QVERIFY(f.preview()->isEnabled());
    QVERIFY(f.preview()->picture().connected && f.preview()->picture().scale);

    // A failed identification clears the values, keeps the titles, and the
    // preview goes blank and cannot be edited.
    f.unanswered[QStringLiteral("GALL")] = 3;
    QVERIFY(!ConnectExclusive(f.session));
    QCOMPARE(f.waveform->tables().presets[PresetVoltageCell(0)], QString());
    QCOMPARE(f.waveform->tables().presets[PresetDwellCell(1)], QString());
    QCOMPARE(f.waveform->tables().transits[TransitTimeCell(2)], QString());
    QCOMPARE(f.waveform->tables().presets[PresetLetterCell(1)], QStringLiteral("B"));
    QVERIFY(!f.preview()->isEnabled());
    QVERIFY(!f.preview()->picture().connected);

    // Connected again: the dwell comes back from the supply, not 0.
    QVERIFY(ConnectExclusive(f.session));
    QCOMPARE(f.waveform->tables().presets[PresetDwellCell(1)], QStringLiteral("9"));
    QVERIFY(f.preview()->isEnabled());
}

void TestWaveformTab::cellEditor()
{
    TabFixture f;
    QVERIFY(f.open());
    QLineEdit* e = f.editor(0);

    // Titles and row titles get no editor.
    f.clickCell(0, 0, 2);
    QVERIFY(!e->isVisible());
    f.clickCell(0, 1, 0);
    QVERIFY(!e->isVisible());

    // A voltage cell: the editor takes the cell with all of it selected.
    f.clickCell(0, 1, 2);
    QTRY_VERIFY(e->isVisible() && e->hasFocus());
    QCOMPARE(e->selectedText(), QStringLiteral("12"));
    QTest::keyClicks(e, QStringLiteral("12.05"));
    QCOMPARE(e->text(), QStringLiteral("12.05"));
    QCOMPARE(f.waveform->tables().presets[PresetVoltageCell(1)], QStringLiteral("12.05"));
    QCOMPARE(f.waveform->model().voltSecond, 12);

    // Enter moves on to C; a value above the rating (16 V) is clamped.
    QTest::keyClick(e, Qt::Key_Return);
    QCOMPARE(f.grid(0)->currentColumn(), 3);
    QVERIFY(e->isVisible());
    QTest::keyClicks(e, QStringLiteral("40"));
    QCOMPARE(e->text(), QStringLiteral("16"));
    // "12," reads as 12 and becomes "12" when the editor moves on.
    e->selectAll();
    QTest::keyClicks(e, QStringLiteral("12,"));
    QCOMPARE(e->text(), QStringLiteral("12,"));
    QTest::keyClick(e, Qt::Key_Return); // last voltage -> A's dwell
    QCOMPARE(f.waveform->tables().presets[PresetVoltageCell(2)], QStringLiteral("12"));
    QCOMPARE(f.grid(0)->currentRow(), 2);
    QCOMPARE(f.grid(0)->currentColumn(), 1);

    // Dwell cells take whole seconds: "7.5" is rounded to 8 (and the editor
    // says so), never 75; Left stops at column 1, Up goes back.
    QTest::keyClicks(e, QStringLiteral("7.5"));
    QCOMPARE(e->text(), QStringLiteral("7.5"));
    QCOMPARE(f.waveform->tables().presets[PresetDwellCell(0)], QStringLiteral("8"));
    QCOMPARE(e->toolTip(), QStringLiteral("Whole seconds: 7.5 is taken as 8 s"));
    QCOMPARE(f.waveform->model().dwellFirst, 8);
    QTest::keyClick(e, Qt::Key_Left);
    QCOMPARE(f.grid(0)->currentColumn(), 1);
    QTest::keyClick(e, Qt::Key_Up);
    QCOMPARE(f.grid(0)->currentRow(), 1);
    QCOMPARE(f.waveform->tables().presets[PresetDwellCell(0)], QStringLiteral("8"));
    // A sign typed key by key: "-5" in a voltage cell is 0 V, not 5 V.
    QTest::keyClicks(e, QStringLiteral("-5"));
    QCOMPARE(e->text(), QStringLiteral("0"));
    QCOMPARE(f.waveform->tables().presets[PresetVoltageCell(0)], QStringLiteral("0"));
    e->selectAll();
    QTest::keyClicks(e, QStringLiteral("1e9"));
    QCOMPARE(e->text(), QStringLiteral("16"));

    // Leaving the editor hides it.
    f.pairs()->setFocus();
    QTRY_VERIFY(!e->isVisible());

    // Transit cells: 0..20.
    f.clickCell(1, 1, 4);
    QLineEdit* e1 = f.editor(1);
    QTRY_VERIFY(e1->isVisible() && e1->hasFocus());
    QTest::keyClicks(e1, QStringLiteral("25"));
    QCOMPARE(e1->text(), QStringLiteral("20"));
    QTest::keyClick(e1, Qt::Key_Left);
    QCOMPARE(f.grid(1)->currentColumn(), 3);
    QCOMPARE(f.waveform->tables().transits[TransitTimeCell(4)], QStringLiteral("20"));
    // The titles never changed.
    QCOMPARE(f.waveform->tables().presets[4], QStringLiteral("Voltage(V)"));
    QCOMPARE(f.waveform->tables().transits[TransitNameCell(4)], QStringLiteral("B-C"));
}

void TestWaveformTab::uploadsOnTheWire_data()
{
    QTest::addColumn<int>("table");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("presets") << 0 << PresetLines;
    QTest::newRow("transits") << 1 << TransitLines;
}

void TestWaveformTab::uploadsOnTheWire()
{
    QFETCH(int, table);
    QFETCH(QStringList, expected);
    TabFixture f;
    QVERIFY(f.open());
    f.setSampleTables();
    QSignalSpy shown(f.waveform.get(), &WaveformProgram::activePresetVoltageShown);
    const int from = int(f.supply.received().size());
    QTest::mouseClick(f.apply(table), Qt::LeftButton);
    QVERIFY(f.waitSequenceEnd(from, expected.last()));
    // Exactly the table's lines, in order, each once, and no poll among them.
    QCOMPARE(sequenceLines(f.linesFrom(from, expected.first().left(4)), expected.last()), expected);

    const SupplyIdentity& id = f.session->identity();
    const SupplyModel& m = f.supply.model();
    if (table == 0) {
        QCOMPARE(id.presetTable[1][0], 12.05f);
        QCOMPARE(id.dwellTimes[2], 2);
        QCOMPARE(m.preset(0).volts, 4.5f);
        QCOMPARE(m.preset(1).dwellSeconds, 4);
        QCOMPARE(shown.count(), 1);
        QCOMPARE(shown.first().first().toString(), QStringLiteral("4.5V")); // preset A is in use
    } else {
        QCOMPARE(id.transitTimes[2], 7);
        QCOMPARE(m.transitSeconds(5), 6);
        QCOMPARE(shown.count(), 0);
    }
}

void TestWaveformTab::uploadResendsOnce()
{
    TabFixture f;
    QVERIFY(f.open());
    f.setSampleTables();
    f.unanswered[QStringLiteral("SDLT")] = 1;
    const int from = int(f.supply.received().size());
    QTest::mouseClick(f.apply(1), Qt::LeftButton);
    QVERIFY(f.waitSequenceEnd(from, TransitLines.last()));
    QStringList expected = TransitLines;
    expected.insert(1, TransitLines.first()); // the same parameter, once more
    QCOMPARE(sequenceLines(f.linesFrom(from, QStringLiteral("SDLT")), TransitLines.last()), expected);
    QCOMPARE(f.session->identity().transitTimes[0], 1);
}

void TestWaveformTab::silentSupplyKeepsRememberedTimes()
{
    TabFixture f;
    QVERIFY(f.open());
    f.setSampleTables();
    int before[6];
    std::copy(std::begin(f.session->identity().transitTimes), std::end(f.session->identity().transitTimes), before);
    f.unanswered[QStringLiteral("SDLT")] = 12;
    const int from = int(f.supply.received().size());
    QElapsedTimer elapsed;
    elapsed.start();
    QTest::mouseClick(f.apply(1), Qt::LeftButton);
    QVERIFY(f.waitSequenceEnd(from, TransitLines.last(), 12000));
    // 0.2 s, then per transit 0.1 s and two time-outs of 0.2 s.
    QVERIFY(elapsed.elapsed() >= 3200);
    QStringList expected;
    for (const QString& line : TransitLines)
        expected << line << line;
    QCOMPARE(sequenceLines(f.linesFrom(from, QStringLiteral("SDLT")), TransitLines.last()), expected);
    for (int k = 0; k < 6; ++k)
        QCOMPARE(f.session->identity().transitTimes[k], before[k]);
}

void TestWaveformTab::wrongLengthReplyIsNotAccepted()
{
    // Only a reply of exactly 3 characters counts: a cut one to both sends
    // of preset B's voltage leaves its remembered value as it was.
    TabFixture f;
    QVERIFY(f.open());
    f.setSampleTables();
    const float before = f.session->identity().presetTable[1][0];
    f.supply.faults().garble = false;
    QObject::connect(&f.supply, &SimEndpoint::lineReceived, &f.supply, [&f](const QString& line) {
        f.supply.faults().truncate = line.startsWith(QLatin1String("VOLT1"));
    });
    const int from = int(f.supply.received().size());
    QTest::mouseClick(f.apply(0), Qt::LeftButton);
    QVERIFY(f.waitSequenceEnd(from, PresetLines.last()));
    QStringList expected = PresetLines;
    expected.insert(2, PresetLines[2]);
    QCOMPARE(sequenceLines(f.linesFrom(from, QStringLiteral("VOLT")), PresetLines.last()), expected);
    QCOMPARE(f.session->identity().presetTable[1][0], before);
    QCOMPARE(f.session->identity().presetTable[0][0], 4.5f);
}

void TestWaveformTab::stepRunnerLock()
{
    TabFixture f;
    QVERIFY(f.open());
    f.session->locks().hold(LockHolder::StepProgram, true);
    QVERIFY(!f.apply(0)->isEnabled() && !f.apply(1)->isEnabled() && !f.runStop()->isEnabled());
    QCOMPARE(f.runStop()->toolTip(), ProgramLocks::Reason(LockHolder::StepProgram));
    QVERIFY(!f.preview()->isEnabled());
    QVERIFY(f.grid(0)->isEnabled() && f.pairs()->isEnabled());
    f.tab->waveformRunStopClicked(); // ignored while locked
    QTest::qWait(400);
    for (const QString& line : f.supply.received())
        QVERIFY(!line.startsWith(QLatin1String("RUNP")));
    f.session->locks().hold(LockHolder::StepProgram, false);
    QVERIFY(f.apply(0)->isEnabled() && f.runStop()->isEnabled() && f.preview()->isEnabled());
}

void TestWaveformTab::presetUploadAfterVoltageSetpoint()
{
    TabFixture f;
    QVERIFY(f.open());
    f.setSampleTables();
    QSignalSpy shown(f.waveform.get(), &WaveformProgram::activePresetVoltageShown);
    const int from = int(f.supply.received().size());
    QVERIFY(f.session->requestSetpoint(0, QStringLiteral("7.5V")));
    QStringList expected = PresetLines;
    expected[0] = QStringLiteral("VOLT00750");
    QVERIFY(f.waitSequenceEnd(from, expected.last()));
    // The setpoint, then the whole preset table with A's new voltage, all in
    // one tick: no poll in between.
    QCOMPARE(sequenceLines(f.linesFrom(from, QStringLiteral("VOLT")), expected.last()),
             QStringList{QStringLiteral("VOLT00750")} + expected);
    QCOMPARE(f.waveform->tables().presets[PresetVoltageCell(0)], QStringLiteral("7.5"));
    QCOMPARE(f.waveform->model().voltFirst, 8);
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown.first().first().toString(), QStringLiteral("7.5V"));
}

void TestWaveformTab::previewDropWritesCells()
{
    TabFixture f;
    QVERIFY(f.open());
    f.setSampleTables(); // A-B: P2 at (4 s, 12 V), period 7
    PreviewWidget* psw = f.preview();
    QTRY_VERIFY(psw->picture().scale.has_value());
    QTest::mouseMove(psw, psw->pixelOf(4.1, 11.8));
    QTest::mouseClick(psw, Qt::LeftButton, {}, psw->pixelOf(4.1, 11.8));
    // Armed: the readout names the point at once, before any movement.
    QCOMPARE(psw->picture().readout, QStringLiteral("B (4,12)"));
    QTest::mouseMove(psw, psw->pixelOf(5, 9));
    QVERIFY(psw->picture().readoutAt.has_value());
    QCOMPARE(psw->picture().readout, QStringLiteral("B (5,9)"));
    QTest::mouseClick(psw, Qt::LeftButton, {}, psw->pixelOf(5, 9));
    // Dropped: no point is held any more, and the readout says so at once.
    QCOMPARE(psw->picture().readout, QStringLiteral(" (5,9)"));
    const WaveformTables& t = f.waveform->tables();
    QCOMPARE(t.presets[PresetDwellCell(1)], QStringLiteral("5"));
    QCOMPARE(t.presets[PresetDwellCell(0)], QStringLiteral("2"));
    QCOMPARE(t.presets[PresetVoltageCell(1)], QStringLiteral("9"));
    QCOMPARE(t.presets[PresetVoltageCell(0)], QStringLiteral("4.5")); // untouched, not rounded
    QCOMPARE(f.grid(0)->item(2, 2)->text(), QStringLiteral("5"));
    QCOMPARE(f.waveform->model().dwellSecond, 5);

    // A right click cancels an armed point.
    QTest::mouseMove(psw, psw->pixelOf(0.1, 4.6));
    QTest::mouseClick(psw, Qt::LeftButton, {}, psw->pixelOf(0.1, 4.6));
    QTest::mouseClick(psw, Qt::RightButton, {}, psw->pixelOf(0.1, 4.6));
    QTest::mouseMove(psw, psw->pixelOf(0.2, 7));
    QTest::mouseClick(psw, Qt::LeftButton, {}, psw->pixelOf(0.2, 7)); // arms again, drops nothing
    QCOMPARE(t.presets[PresetVoltageCell(0)], QStringLiteral("4.5"));
}

QTEST_MAIN(TestWaveformTab)
#include "test_waveform_tab.moc"
