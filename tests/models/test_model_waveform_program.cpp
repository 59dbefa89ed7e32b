// The waveform program without a window, on a SupplySession that reaches the
// in-process simulated supply over loopback UDP: each table's upload, a run
// and its stop with their exact lines on the wire, the program locks taken
// and given back, a run refused while another program holds the lock, an
// unanswered run, and the operator's edits refused while a run locks the
// tables.
#include <QSignalSpy>
#include <QTest>

#include <QCoro/QCoroTask>

#include <memory>

#include "single/session/waveform_program.h"
#include "single/session/waveform_upload.h"
#include "tests/single/session_fixture.h"
#include "tests/single/waveform_sample.h"
#include "tests/single/wire_lines.h"

namespace {

constexpr int kSequenceMs = 8000;

QCoro::Task<void> ConnectInto(SessionPtr session, bool* ok)
{
    *ok = co_await session->ConnectSupply();
}

// An identification under the exchange lock, as a console runs one while it
// polls.
bool ConnectExclusive(SessionPtr session)
{
    bool ok = false;
    QCoro::waitFor(session->Exclusive([session, &ok] { return ConnectInto(session, &ok); }));
    return ok;
}

// The program over an identified, polling session; chosen command lines
// are left unanswered.
struct ProgramOnSim : SessionOnSim {
    std::unique_ptr<WaveformProgram> program;
    QHash<QString, int> unanswered; // mnemonic -> lines left without a reply
    // The program locks as each change left them: (starting, running).
    QList<std::pair<bool, bool>> lockStates;

    bool open()
    {
        if (!openSession())
            return false;
        LeaveUnanswered(supply, unanswered);
        program = std::make_unique<WaveformProgram>(session);
        QObject::connect(&session->locks(), &ProgramLocks::changed, &supply, [this] {
            const ProgramLocks& locks = session->locks();
            lockStates.append({locks.holds(LockHolder::WaveformStarting), locks.holds(LockHolder::WaveformRunning)});
        });
        if (!QCoro::waitFor(session->ConnectSupply()))
            return false;
        session->TimerGETD().start();
        return true;
    }

    ~ProgramOnSim()
    {
        closeSession();
        program.reset();
    }

    int received() const { return int(supply.received().size()); }

    // The lines after `from`, from the first one starting with `mnemonic` up
    // to `last`, once `last` has come and a poll followed it.
    QStringList sequenceAfter(int from, const QString& mnemonic, const QString& last)
    {
        if (!WaitSequenceEnd(supply, from, last, kSequenceMs))
            return {};
        return sequenceLines(LinesFrom(supply, from, mnemonic), last);
    }
};

} // namespace

class TestModelWaveformProgram : public QObject {
    Q_OBJECT
private slots:
    void uploadsEachTable_data();
    void uploadsEachTable();
    void runAndStop();
    void runRefusedWhileAnotherProgramLocks();
    void unansweredRunStaysIdle();
    void editsFollowTheCellRulesAndTheLocks();
};

void TestModelWaveformProgram::uploadsEachTable_data()
{
    QTest::addColumn<int>("table");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("shown");
    QTest::newRow("presets") << PresetTable << PresetLines << QStringLiteral("4.5V");
    QTest::newRow("transits") << TransitTable << TransitLines << QString();
}

void TestModelWaveformProgram::uploadsEachTable()
{
    QFETCH(int, table);
    QFETCH(QStringList, expected);
    QFETCH(QString, shown);
    ProgramOnSim f;
    QVERIFY(f.open());
    f.program->setTables(SampleWaveformTables(), QStringLiteral("A-B"));
    QSignalSpy uploading(f.program.get(), &WaveformProgram::uploadingChanged);
    QSignalSpy voltage(f.program.get(), &WaveformProgram::activePresetVoltageShown);
    const int from = f.received();
    QVERIFY(f.program->upload(table));
    QCOMPARE(f.sequenceAfter(from, expected.first().left(4), expected.last()), expected);
    // The exchanges are framed by one busy start and end.
    QCOMPARE(uploading.count(), 2);
    QCOMPARE(uploading.at(0).first().toBool(), true);
    QCOMPARE(uploading.at(1).first().toBool(), false);
    QVERIFY(!f.program->uploading());
    QCOMPARE(voltage.isEmpty(), shown.isEmpty());
    if (!shown.isEmpty())
        QCOMPARE(voltage.first().first().toString(), shown);
    // What the supply took is remembered.
    const SupplyIdentity& id = f.session->identity();
    if (table == PresetTable)
        QCOMPARE(id.presetTable[1][0], 12.05f);
    else
        QCOMPARE(id.transitTimes[2], 7);
}

void TestModelWaveformProgram::runAndStop()
{
    ProgramOnSim f;
    QVERIFY(f.open());
    f.program->setTables(SampleWaveformTables(), QStringLiteral("B-C"));
    QSignalSpy runningChanged(f.program.get(), &WaveformProgram::runningChanged);
    const ProgramLocks& locks = f.session->locks();
    int from = f.received();
    QVERIFY(f.program->run());
    // From the moment it is asked for: starting, busy, and nothing else
    // gets in.
    QVERIFY(locks.holds(LockHolder::WaveformStarting));
    QVERIFY(f.program->runStopBusy());
    QVERIFY(!f.program->run());
    QVERIFY(!f.program->upload(PresetTable));
    QVERIFY(!f.program->tablesEditable());
    QVERIFY(!f.program->previewEditable());
    QCOMPARE(f.program->runStopBlockedReason(), ProgramLocks::Reason(LockHolder::WaveformStarting));

    // Both tables, then "RUNP" with the pair's digits, without a poll.
    QCOMPARE(f.sequenceAfter(from, QStringLiteral("VOLT"), QStringLiteral("RUNP12")),
             PresetLines + TransitLines + QStringList{QStringLiteral("RUNP12")});
    QTRY_COMPARE(runningChanged.count(), 1);
    QCOMPARE(runningChanged.first().first().toBool(), true);
    QVERIFY(f.program->running() && !f.program->runStopBusy());
    QVERIFY(locks.holds(LockHolder::WaveformRunning));
    QVERIFY(!locks.holds(LockHolder::WaveformStarting));
    QVERIFY(f.program->runStopBlockedReason().isEmpty());
    QVERIFY(!f.program->tablesEditable());
    QVERIFY(f.supply.model().running());
    QCOMPARE(f.supply.model().runFrom(), 1);
    QCOMPARE(f.supply.model().runTo(), 2);
    // The running lock came before the starting lock went: the console's
    // controls were never free in between.
    for (const auto& [starting, running] : f.lockStates)
        QVERIFY(starting || running);

    // A new identification chooses the first pair again; "STOP" still names
    // the pair that was started.
    f.program->fillFromIdentification(true);
    QCOMPARE(f.program->sequence(), QStringLiteral("A-B"));
    from = f.received();
    QVERIFY(f.program->stop());
    QCOMPARE(f.sequenceAfter(from, QStringLiteral("STOP"), QStringLiteral("STOP12")),
             QStringList{QStringLiteral("STOP12")});
    QTRY_COMPARE(runningChanged.count(), 2);
    QCOMPARE(runningChanged.last().first().toBool(), false);
    QVERIFY(!f.program->running());
    QVERIFY(!locks.holds(LockHolder::WaveformRunning) && !locks.holds(LockHolder::WaveformStarting));
    QVERIFY(f.program->tablesEditable() && f.program->previewEditable());
    QVERIFY(f.program->uploadBlockedReason().isEmpty());
    QVERIFY(!f.supply.model().running());
    QVERIFY(!f.program->stop()); // nothing runs any more
}

void TestModelWaveformProgram::runRefusedWhileAnotherProgramLocks()
{
    ProgramOnSim f;
    QVERIFY(f.open());
    f.program->setTables(SampleWaveformTables(), QStringLiteral("A-B"));
    const int from = f.received();
    f.session->locks().hold(LockHolder::StepProgram, true);
    QCOMPARE(f.program->runStopBlockedReason(), ProgramLocks::Reason(LockHolder::StepProgram));
    QVERIFY(!f.program->run());
    QVERIFY(!f.program->upload(TransitTable));
    QVERIFY(!f.session->locks().holds(LockHolder::WaveformStarting));
    QVERIFY(!f.program->runStopBusy());
    f.session->locks().hold(LockHolder::StepProgram, false);
    // Once free, the transit upload is all that ever reached the supply.
    QVERIFY(f.program->upload(TransitTable));
    QCOMPARE(f.sequenceAfter(from, QStringLiteral("SDLT"), TransitLines.last()), TransitLines);
    QCOMPARE(WithoutPolls(f.supply.received().mid(from)), TransitLines);
    QVERIFY(!f.program->running());
}

void TestModelWaveformProgram::unansweredRunStaysIdle()
{
    ProgramOnSim f;
    QVERIFY(f.open());
    f.program->setTables(SampleWaveformTables(), QStringLiteral("C-A"));
    QSignalSpy finished(f.program.get(), &WaveformProgram::runStopFinished);
    QSignalSpy runningChanged(f.program.get(), &WaveformProgram::runningChanged);
    f.unanswered[QStringLiteral("RUNP")] = 2;
    const int from = f.received();
    QVERIFY(f.program->run());
    QCOMPARE(f.sequenceAfter(from, QStringLiteral("RUNP"), QStringLiteral("RUNP20")),
             QStringList({"RUNP20", "RUNP20"}));
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toBool(), false);
    QCOMPARE(runningChanged.count(), 0);
    QVERIFY(!f.program->running() && !f.program->runStopBusy());
    const ProgramLocks& locks = f.session->locks();
    QVERIFY(!locks.holds(LockHolder::WaveformStarting) && !locks.holds(LockHolder::WaveformRunning));
    QVERIFY(f.program->tablesEditable() && f.program->previewEditable());
    QVERIFY(!f.supply.model().running());
}

void TestModelWaveformProgram::editsFollowTheCellRulesAndTheLocks()
{
    ProgramOnSim f;
    QVERIFY(f.open());
    QCOMPARE(f.session->identity().ratedV, 16.0f);
    QSignalSpy cells(f.program.get(), &WaveformProgram::cellChanged);
    // A voltage above the rating is clamped in the cell and the model.
    const std::optional<CellEdit> edit = f.program->editCell(PresetGrid, PresetVoltageCell(0), QStringLiteral("40"));
    QVERIFY(edit);
    QCOMPARE(edit->cellText, QStringLiteral("16"));
    QCOMPARE(f.program->model().voltFirst, 16);
    QCOMPARE(cells.count(), 1);
    QVERIFY(f.program->finishCell(PresetGrid, PresetDwellCell(1), QStringLiteral("7.5")));
    QCOMPARE(f.program->tables().presets[PresetDwellCell(1)], QStringLiteral("8"));
    QCOMPARE(f.program->model().dwellSecond, 8);
    // Titles are no value cells; a name that is no pair is not chosen.
    QVERIFY(!f.program->editCell(PresetGrid, PresetLetterCell(0), QStringLiteral("X")));
    QVERIFY(!f.program->selectSequence(QStringLiteral("A-A")));
    QVERIFY(f.program->selectSequence(QStringLiteral("C-B")));
    QCOMPARE(f.program->model().first, QStringLiteral("C"));

    // While a run locks the tables nothing the operator does changes them.
    const WaveformTables before = f.program->tables();
    f.session->locks().hold(LockHolder::WaveformRunning, true);
    QVERIFY(!f.program->editCell(PresetGrid, PresetVoltageCell(1), QStringLiteral("3")));
    QVERIFY(!f.program->finishCell(TransitGrid, TransitTimeCell(0), QStringLiteral("3")));
    QVERIFY(!f.program->writeCells({{PresetGrid, PresetDwellCell(0), QStringLiteral("9")}}));
    QVERIFY(!f.program->selectSequence(QStringLiteral("A-B")));
    QCOMPARE(f.program->tables().presets, before.presets);
    QCOMPARE(f.program->tables().transits, before.transits);
    QCOMPARE(f.program->sequence(), QStringLiteral("C-B"));
    f.session->locks().hold(LockHolder::WaveformRunning, false);

    // A failed identification clears the values, the titles stay.
    f.unanswered[QStringLiteral("GALL")] = 3;
    QVERIFY(!ConnectExclusive(f.session));
    QCOMPARE(f.program->tables().presets[PresetVoltageCell(0)], QString());
    QCOMPARE(f.program->tables().transits[TransitTimeCell(2)], QString());
    QCOMPARE(f.program->tables().presets[PresetLetterCell(1)], QStringLiteral("B"));
    QCOMPARE(f.program->sequence(), QStringLiteral("A-B"));
    QVERIFY(!f.program->previewEditable());
}

QTEST_GUILESS_MAIN(TestModelWaveformProgram)
#include "test_model_waveform_program.moc"
