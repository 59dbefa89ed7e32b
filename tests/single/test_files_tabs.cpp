// The waveform and step tabs' tables through the table-file actions: real
// tabs over a supply session identified by the in-process simulated supply,
// files in a temporary folder, prompts answered by a ScriptedPrompter.
#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include "tests/single/session_fixture.h"
#include "ui/prompter.h"
#include "link/closing_signal.h"
#include "sim/sim_udp_supply.h"
#include "single/tab_table_access.h"
#include "single/log/table_file_names.h"
#include "store/shared_state.h"
#include "store/store.h"
#include "store/store_location.h"
#include "tests/single/files_fixture.h"

namespace {

QByteArray crlf(const char* lines)
{
    QByteArray b(lines);
    b.replace("\n", "\r\n");
    return b;
}

} // namespace

class TestFilesTabs : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void waveformRoundTrip();
    void waveformFileGoesThroughTheCellRules();
    void stepRoundTrip();
    void runningStepProgramRefusesOpen();

private:
    QString path(const QString& name) const { return sim->dir.filePath(name); }
    void setWaveform(const char* a, const char* b, const char* c, const char* dwell, const QString& run);

    // The store, the simulated supply and the session's link to it.
    std::unique_ptr<SessionOnSim> sim;
    SessionPtr session;
    std::unique_ptr<WaveformProgram> program;
    std::unique_ptr<QWidget> window;
    WaveformTab* waveform = nullptr;
    StepTab* steps = nullptr;
    FileActions* actions = nullptr;
    ScriptedPrompter* prompter = nullptr;
};

void TestFilesTabs::init()
{
    sim = std::make_unique<SessionOnSim>();
    QVERIFY(sim->openSession());
    session = sim->session;

    window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    program = std::make_unique<WaveformProgram>(session);
    waveform = new WaveformTab(*program, window.get());
    steps = new StepTab(*new StepRunner(session, *sim->store, window.get()), window.get());
    layout->addWidget(waveform);
    layout->addWidget(steps);
    QVERIFY(steps->runner().load());
    QVERIFY(QCoro::waitFor(session->ConnectSupply()));
    program->fillFromIdentification(true);

    auto p = std::make_unique<ScriptedPrompter>();
    prompter = p.get();
    Prompter::install(std::move(p));
    actions = new FileActions(window.get());
    ConsoleTextAccess texts;
    texts.ipText = [this] { return session->link().udp().localIp(); };
    actions->setConsoleTexts(texts);
    ConnectWaveformTable(actions, waveform, [this] { return session->identity().ratedV; });
    ConnectStepTable(actions, steps);
}

void TestFilesTabs::cleanup()
{
    Prompter::install(nullptr);
    CloseSession(session);
    window.reset();
    program.reset();
    session.reset();
    sim.reset();
}

void TestFilesTabs::setWaveform(const char* a, const char* b, const char* c, const char* dwell, const QString& run)
{
    WaveformTables t = program->tables();
    t.presets[5] = QString::fromLatin1(a);
    t.presets[6] = QString::fromLatin1(b);
    t.presets[7] = QString::fromLatin1(c);
    for (int i = 9; i <= 11; ++i)
        t.presets[std::size_t(i)] = QString::fromLatin1(dwell);
    for (int k = 0; k < 6; ++k)
        t.transits[std::size_t(6 + k)] = QString::number(k + 1);
    program->setTables(t, run);
}

void TestFilesTabs::waveformRoundTrip()
{
    setWaveform("12.5", "5", "0", "10", QStringLiteral("B-C"));
    const WaveformTables saved = program->tables();
    prompter->setFileNames({path(QStringLiteral("wave"))});
    actions->SaveTableFile(0);
    QCOMPARE(FileBytes(path(QStringLiteral("wave.csv"))),
             crlf("Type:,KRN_WFG\nIP:,127.0.0.1\nLocation:,\nDescription:,\n,A,B,C\n"
                  "Voltage(mV),12500,5000,0\nTime(S),10,10,10\nA-B,B-A,A-C,C-A,B-C,C-B\n1,2,3,4,5,6\nRun:,B-C\n"));

    setWaveform("1", "2", "3", "4", QStringLiteral("A-B"));
    prompter->setFileNames({path(QStringLiteral("wave.csv"))});
    actions->OpenTableFile(0);
    QVERIFY(prompter->texts(QStringLiteral("notice")).isEmpty());
    QCOMPARE(program->tables().presets, saved.presets);
    QCOMPARE(program->tables().transits, saved.transits);
    QCOMPARE(program->sequence(), QStringLiteral("B-C"));
    QCOMPARE(program->model().first, QStringLiteral("B"));
}

void TestFilesTabs::waveformFileGoesThroughTheCellRules()
{
    // 50 V is above the supply's 16 V rating; 7.6 s is not a whole second.
    const QString file = path(QStringLiteral("edited.csv"));
    QVERIFY(PutFile(file, crlf("Type:,KRN_WFG\nIP:,\nLocation:,\nDescription:,\n,A,B,C\n"
                                 "Voltage(mV),50000,2500.5,0\nTime(S),7.6,700,\nA-B,B-A,A-C,C-A,B-C,C-B\n"
                                 "25,1,2,3,4,5\nRun:,A-A\n")));
    setWaveform("1", "2", "3", "4", QStringLiteral("C-A"));
    prompter->setFileNames({file});
    actions->OpenTableFile(0);
    const WaveformTables& t = program->tables();
    QCOMPARE(session->identity().ratedV, 16.0f);
    QCOMPARE((QStringList{t.presets[4], t.presets[5], t.presets[6], t.presets[7]}),
             (QStringList{"Voltage(V)", "16", "2.5005", "0"}));
    QCOMPARE((QStringList{t.presets[8], t.presets[9], t.presets[10], t.presets[11]}),
             (QStringList{"Time(S)", "8", "600", ""}));
    QCOMPARE(t.transits[6], QStringLiteral("20"));
    QCOMPARE(t.transits[0], QStringLiteral("A-B"));
    QCOMPARE(program->sequence(), QStringLiteral("C-A")); // "A-A" is not a pair
}

void TestFilesTabs::stepRoundTrip()
{
    StepRows rows = steps->steps();
    QCOMPARE(rows.size(), StepRowCount);
    rows[0][VoltageColumn] = QStringLiteral("12.5");
    rows[0][CurrentColumn] = QStringLiteral("1.25");
    rows[0][MinuteColumn] = QStringLiteral("0");
    rows[0][SecondColumn] = QStringLiteral("30");
    rows[0][OutputColumn] = OutputOffMarker;
    QVERIFY(steps->replaceSteps(rows, QStringLiteral("2")));
    const StepRows saved = steps->steps();
    prompter->setFileNames({path(QStringLiteral("steps.csv"))});
    actions->SaveTableFile(2);
    const QByteArray bytes = FileBytes(path(QStringLiteral("steps.csv")));
    QVERIFY(bytes.startsWith(crlf("Type:,KRN_ETP\nIP:,127.0.0.1\nLocation:,\nDescription:,\nCycle:,2\n"
                                  "Step,Voltage(mV),Current(mA),Minute,Second,Output\n1,12500,1250,0,30,Off\n2,")));
    QCOMPARE(bytes.count("\r\n"), 6 + StepRowCount);

    steps->clearTableClicked();
    steps->findChild<QLineEdit*>(QStringLiteral("TextCycle"))->setText(QStringLiteral("7"));
    prompter->setFileNames({path(QStringLiteral("steps.csv"))});
    actions->OpenTableFile(2);
    QCOMPARE(steps->steps(), saved);
    QCOMPARE(steps->cycleText(), QStringLiteral("2"));
}

void TestFilesTabs::runningStepProgramRefusesOpen()
{
    StepRows rows = steps->steps();
    rows[0] = {"1", "5.0", "1.00", "10", "0", OutputOnMarker};
    QVERIFY(steps->replaceSteps(rows, QStringLiteral("0")));
    QVERIFY(actions->canOpen(2));
    steps->runStopClicked();
    QTRY_VERIFY_WITH_TIMEOUT(steps->isRunning(), 5000);
    QVERIFY(!actions->canOpen(2));
    QVERIFY(actions->canSave(2));
    prompter->setFileNames({path(QStringLiteral("x.csv"))});
    actions->OpenTableFile(2);
    QVERIFY(prompter->asked().isEmpty());
    steps->runStopClicked();
    QTRY_VERIFY_WITH_TIMEOUT(!steps->isRunning(), 5000);
    QVERIFY(actions->canOpen(2));
}

QTEST_MAIN(TestFilesTabs)
#include "test_files_tabs.moc"
