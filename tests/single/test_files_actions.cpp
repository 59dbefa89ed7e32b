// Saving and opening the table files through FileActions, with real files in
// a temporary folder, a real "Data Log" tab, the console's text boxes as real
// line edits and the tables of the other tabs as plain data; every prompt is
// answered by a ScriptedPrompter.
#include "single/log/data_log_tab.h"
#include "single/session/data_logger.h"
#include "single/log/file_actions.h"
#include "single/log/table_file_names.h"
#include "single/log/table_files.h"
#include "tests/single/files_fixture.h"
#include "tests/single/session_fixture.h"
#include "single/log/toolbar2.h"

#include "common/number_format.h"

#include "ui/prompter.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

namespace {

const QDateTime stamp(QDate(2026, 3, 7), QTime(14, 5, 9));

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// A prompter whose open dialog starts the waveform run while it is up.
class StartsRunPrompter : public ScriptedPrompter {
public:
    bool* running = nullptr;
    QCoro::Task<QString> openFileName(QWidget* parent, QString filter) override
    {
        *running = true;
        co_return co_await ScriptedPrompter::openFileName(parent, filter);
    }
};

} // namespace

class TestFilesActions : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void savesTheLiveLog();
    void overwriteQuestion();
    void cancelWritesNothing();
    void tabsWithoutTableDoNothing();
    void opensALogIntoTheLogView();
    void waveformAndStepRoundTrips();
    void wrongFileChangesNothing_data();
    void wrongFileChangesNothing();
    void unreadableFileIsReported();
    void failedSaveKeepsTheOldFile_data();
    void failedSaveKeepsTheOldFile();
    void interruptedWriteKeepsTheOldFile();
    void runningProgramRefusesOpen();
    void toolbarButtons();

private:
    QString path(const QString& name) const { return dir->filePath(name); }
    // What the console and the tabs show, to check that nothing changed.
    QString snapshot() const;

    std::unique_ptr<QTemporaryDir> dir;
    ScriptedPrompter* prompter = nullptr;
    // The session the data logger samples (never connected here).
    std::unique_ptr<SessionOnSim> sim;
    std::unique_ptr<DataLogger> logger;
    QWidget* window = nullptr;
    DataLogTab* dataLog = nullptr;
    QLineEdit* location = nullptr;
    QLineEdit* description = nullptr;
    FileActions* actions = nullptr;
    WaveformFileTables waveform;
    StepTableContent steps;
    bool waveformRunning = false;
    bool stepsRunning = false;
};

void TestFilesActions::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    auto p = std::make_unique<ScriptedPrompter>();
    prompter = p.get();
    Prompter::install(std::move(p));

    sim = std::make_unique<SessionOnSim>();
    QVERIFY(sim->openSession());
    logger = std::make_unique<DataLogger>(sim->session);
    window = new QWidget;
    dataLog = new DataLogTab(*logger, window);
    location = new QLineEdit(QStringLiteral("Bench 3"), window);
    description = new QLineEdit(QStringLiteral("Lab, rig 2"), window);
    description->setMaxLength(255);
    waveform = SampleWaveform();
    steps = SampleSteps();
    waveformRunning = stepsRunning = false;

    actions = new FileActions(window);
    actions->setClock([] { return stamp; });
    actions->setConsoleTexts({[] { return QStringLiteral("192.168.1.20"); }, [this] { return location->text(); },
                              [this] { return description->text(); },
                              [this](const QString& t) { location->setText(t); },
                              [this](const QString& t) { description->setText(t); }});
    actions->setWaveformTable({[this] { return waveform; }, [this](const WaveformFileTables& t) { waveform = t; },
                               [this] { return waveformRunning; }});
    actions->setStepTable({[this] { return steps; }, [this](const StepTableContent& s) { steps = s; },
                           [this] { return stepsRunning; }});
    actions->setDataLogTab(dataLog);

    DataLogData& d = logger->data();
    d.LiveLog[0] = {12.34f, 1.25f};
    d.LiveLog[1] = {LogNoReading, LogNoReading};
    d.LiveLog[2] = {2.5f, 0.0f};
    d.LiveLog.markEnd(3);
}

void TestFilesActions::cleanup()
{
    delete window;
    window = nullptr;
    logger.reset();
    if (sim)
        sim->closeSession();
    sim.reset();
    Prompter::install(nullptr);
    dir.reset();
}

QString TestFilesActions::snapshot() const
{
    const DataLogData& d = logger->data();
    return QStringList{location->text(), description->text(), QString::number(d.LoadedLog.dataCount()),
                       ShortestText(d.LoadedInterval), d.LoadedLogDescription,
                       dataLog->findChild<QRadioButton*>(QStringLiteral("Option2(1)"))->isEnabled() ? QStringLiteral("log on") : QStringLiteral("log off"),
                       QString::number(int(logger->view())),
                       QString::fromUtf8(WriteWaveformFile({}, waveform)), QString::fromUtf8(WriteStepFile({}, steps))}
        .join(u'|');
}

void TestFilesActions::savesTheLiveLog()
{
    prompter->setFileNames({path(QStringLiteral("run.txt"))});
    QSignalSpy saved(actions, &FileActions::saved);
    actions->SaveTableFile(3);
    QCOMPARE(prompter->texts(QStringLiteral("save")), QStringList{"Log-20260307-140509.csv"});
    QVERIFY(prompter->texts(QStringLiteral("question")).isEmpty());
    QCOMPARE(saved.size(), 1);
    QCOMPARE(saved[0][0].toString(), path(QStringLiteral("run.csv")));
    QVERIFY(!QFile::exists(path(QStringLiteral("run.txt"))));
    QCOMPARE(readAll(path(QStringLiteral("run.csv"))),
             QByteArray("Type:,KRN_LOG\r\nIP:,192.168.1.20\r\nLocation:,Bench 3\r\nDescription:,\"Lab, rig 2\"\r\n"
                        "Sampling:,3S\r\nTime(S),Voltage(mV),Current(mA)\r\n"
                        "0,12340,1250\r\n3,-1000,-1000\r\n6,2500,0\r\n"));
}

void TestFilesActions::overwriteQuestion()
{
    const QString target = path(QStringLiteral("old.csv"));
    writeFile(target, "old contents");
    prompter->setFileNames({target, target});
    prompter->setAnswers({Prompter::Answer::No, Prompter::Answer::Yes});
    actions->SaveTableFile(0);
    QCOMPARE(prompter->texts(QStringLiteral("question")), QStringList{"File 'old.csv' already exist. Overwrte it ?"});
    QCOMPARE(readAll(target), QByteArray("old contents"));
    actions->SaveTableFile(0);
    QCOMPARE(readAll(target), WriteWaveformFile({"192.168.1.20", "Bench 3", "Lab, rig 2"}, waveform));
}

void TestFilesActions::cancelWritesNothing()
{
    QSignalSpy saved(actions, &FileActions::saved);
    actions->SaveTableFile(2); // no file name scripted: the dialog is cancelled
    QCOMPARE(prompter->texts(QStringLiteral("save")), QStringList{"ETP-20260307-140509.csv"});
    QCOMPARE(prompter->asked().size(), 1);
    QCOMPARE(saved.size(), 0);
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList());
}

void TestFilesActions::tabsWithoutTableDoNothing()
{
    const QString target = path(QStringLiteral("keep.csv"));
    writeFile(target, "keep");
    for (int tab : {1, 4, -1, 5}) {
        prompter->setFileNames({target});
        actions->SaveTableFile(tab);
        actions->OpenTableFile(tab);
        QVERIFY(!actions->canSave(tab));
    }
    QVERIFY(prompter->asked().isEmpty());
    QCOMPARE(readAll(target), QByteArray("keep"));
}

void TestFilesActions::opensALogIntoTheLogView()
{
    LogBuffer log;
    for (int i = 0; i < 100; ++i)
        log[i] = {float(i) / 10.0f, 0.5f};
    log.markEnd(100);
    const QString file = path(QStringLiteral("in.csv"));
    writeFile(file, WriteLogFile({"10.0.0.9", "Shelf 2", "Burn-in, day 2"}, &log, 0.5f));
    const float liveFirst = logger->data().LiveLog[0].voltage;

    prompter->setFileNames({file});
    QSignalSpy opened(actions, &FileActions::opened);
    QSignalSpy sampling(logger.get(), &DataLogger::samplingTextChanged);
    actions->OpenTableFile(3);
    QCOMPARE(opened.size(), 1);
    QVERIFY(prompter->texts(QStringLiteral("notice")).isEmpty());
    QCOMPARE(prompter->texts(QStringLiteral("open")), QStringList{"*.csv"});

    const DataLogData& d = logger->data();
    QCOMPARE(d.LoadedInterval, 0.5f);
    QCOMPARE(d.LoadedLog.dataCount(), 100);
    QCOMPARE(d.LoadedLog[42].voltage, 4.2f);
    QCOMPARE(d.LoadedLogDescription, QStringLiteral("Burn-in, day 2"));
    QVERIFY(dataLog->findChild<QRadioButton*>(QStringLiteral("Option2(1)"))->isEnabled());
    QCOMPARE(logger->view(), LogView::Log);
    QCOMPARE(description->text(), QStringLiteral("Burn-in, day 2"));
    QCOMPARE(location->text(), QStringLiteral("Shelf 2"));
    QCOMPARE(logger->samplingText(), QStringLiteral("Log Sampling : 0.5S"));
    // The live log and its sampling are untouched.
    QCOMPARE(d.LiveLog[0].voltage, liveFirst);
    QCOMPARE(d.LiveLog.dataCount(), 3);

    // Saving now writes the log of the "Log" view, byte for byte as read.
    prompter->setFileNames({path(QStringLiteral("again.csv"))});
    actions->SaveTableFile(3);
    QCOMPARE(readAll(path(QStringLiteral("again.csv"))),
             WriteLogFile({"192.168.1.20", "Shelf 2", "Burn-in, day 2"}, &log, 0.5f));
}

void TestFilesActions::waveformAndStepRoundTrips()
{
    const WaveformFileTables savedWaveform = waveform;
    const StepTableContent savedSteps = steps;
    prompter->setFileNames({path(QStringLiteral("w")), path(QStringLiteral("s"))});
    actions->SaveTableFile(0);
    actions->SaveTableFile(2);
    waveform = WaveformFileTables{};
    steps = StepTableContent{};
    description->setText(QStringLiteral("changed"));
    prompter->setFileNames({path(QStringLiteral("w.csv")), path(QStringLiteral("s.csv"))});
    actions->OpenTableFile(0);
    QCOMPARE(waveform, savedWaveform);
    actions->OpenTableFile(2);
    QCOMPARE(steps, savedSteps);
    QCOMPARE(description->text(), QStringLiteral("Lab, rig 2"));
    QVERIFY(prompter->texts(QStringLiteral("notice")).isEmpty());
}

void TestFilesActions::wrongFileChangesNothing_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("tab");
    // A file of the tab's own type that cannot be read is damaged: the
    // notice says so and names the line; 0 for a file of another type.
    QTest::addColumn<int>("damagedAt");
    LogBuffer log;
    log[0] = {1.0f, 1.0f};
    log.markEnd(1);
    const QByteArray lg = WriteLogFile({"", "Elsewhere", "Other"}, &log, 1.0f);
    const QByteArray wfg = WriteWaveformFile({"", "Elsewhere", "Other"}, WaveformFileTables{});
    const QByteArray etp = WriteStepFile({"", "Elsewhere", "Other"}, StepTableContent{});
    QTest::newRow("log on the waveform tab") << lg << 0 << 0;
    QTest::newRow("log on the step tab") << lg << 2 << 0;
    QTest::newRow("steps on the log tab") << etp << 3 << 0;
    QTest::newRow("waveform on the log tab") << wfg << 3 << 0;
    QTest::newRow("steps on the waveform tab") << etp << 0 << 0;
    QTest::newRow("truncated log") << lg.left(lg.indexOf("Sampling:")) << 3 << 5;
    QTest::newRow("truncated waveform") << wfg.left(wfg.indexOf("Run:")) << 0 << 10;
    QTest::newRow("truncated steps") << etp.left(20) << 2 << 3;
    QTest::newRow("log sampled at NaN") << QByteArray(lg).replace("Sampling:,1S", "Sampling:,NaNS") << 3 << 5;
    QTest::newRow("log with an unclosed quote") << QByteArray(lg).replace("Description:,Other", "Description:,\"Other")
                                                << 3 << 4;
    QTest::newRow("empty") << QByteArray() << 3 << 0;
    QTest::newRow("not a table") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << 0 << 0;
}

void TestFilesActions::wrongFileChangesNothing()
{
    QFETCH(QByteArray, file);
    QFETCH(int, tab);
    QFETCH(int, damagedAt);
    const QString name = path(QStringLiteral("wrong.csv"));
    writeFile(name, file);
    const QString before = snapshot();
    prompter->setFileNames({name});
    QSignalSpy opened(actions, &FileActions::opened);
    actions->OpenTableFile(tab);
    const QStringList notices = prompter->texts(QStringLiteral("notice"));
    QCOMPARE(notices.size(), 1);
    const TableKind kind = *TableKindOfTab(tab);
    if (damagedAt == 0) {
        QCOMPARE(notices[0], WrongTableMessage(kind));
    } else {
        const QString head = DamagedTableMessage(kind, name, damagedAt, QString());
        QVERIFY2(notices[0].startsWith(head.left(head.size() - 1)) && notices[0].size() > head.size() + 8,
                 qPrintable(notices[0]));
    }
    QCOMPARE(snapshot(), before);
    QCOMPARE(opened.size(), 0);
}

void TestFilesActions::unreadableFileIsReported()
{
    const QString missing = path(QStringLiteral("gone.csv"));
    const QString before = snapshot();
    prompter->setFileNames({missing});
    actions->OpenTableFile(3);
    const QStringList notices = prompter->texts(QStringLiteral("notice"));
    QCOMPARE(notices.size(), 1);
    QVERIFY2(notices[0].startsWith(OpenFailedMessage(missing, QString())), qPrintable(notices[0]));
    QVERIFY(notices[0].size() > OpenFailedMessage(missing, QString()).size()); // with the reason
    QCOMPARE(snapshot(), before);
}

void TestFilesActions::failedSaveKeepsTheOldFile_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("target");
    QTest::newRow("target is a folder") << "folder.csv" << "folder.csv";
    QTest::newRow("folder that does not exist") << "nowhere/run.csv" << "nowhere/run.csv";
}

void TestFilesActions::failedSaveKeepsTheOldFile()
{
    QFETCH(QString, chosen);
    QFETCH(QString, target);
    QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("folder.csv")));
    prompter->setFileNames({path(chosen)});
    QSignalSpy saved(actions, &FileActions::saved);
    actions->SaveTableFile(3);
    const QStringList notices = prompter->texts(QStringLiteral("notice"));
    QCOMPARE(notices.size(), 1);
    QVERIFY2(notices[0].startsWith(SaveFailedMessage(path(target), QString())), qPrintable(notices[0]));
    QCOMPARE(saved.size(), 0);
    QVERIFY(QFileInfo(path(QStringLiteral("folder.csv"))).isDir());
}

void TestFilesActions::interruptedWriteKeepsTheOldFile()
{
    // The process may write no more than 4 KB to any file: the save of a
    // full log fails half way, as on a full disk.
    const QString target = path(QStringLiteral("full.csv"));
    writeFile(target, "the old log");
    for (int i = 0; i < LogCapacity; ++i)
        logger->data().LiveLog[i] = {12.34f, 1.234f};
    prompter->setFileNames({target});
    prompter->setAnswers({Prompter::Answer::Yes});

    rlimit old{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 4096;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    actions->SaveTableFile(3);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    QCOMPARE(readAll(target), QByteArray("the old log"));
    const QStringList notices = prompter->texts(QStringLiteral("notice"));
    QCOMPARE(notices.size(), 1);
    QVERIFY2(notices[0].startsWith(SaveFailedMessage(target, QString())), qPrintable(notices[0]));
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{"full.csv"}); // no temporary left
}

void TestFilesActions::runningProgramRefusesOpen()
{
    const QString file = path(QStringLiteral("w.csv"));
    writeFile(file, WriteWaveformFile({"", "Elsewhere", "Other"}, WaveformFileTables{}));
    const QString before = snapshot();

    waveformRunning = true;
    QVERIFY(!actions->canOpen(0));
    QVERIFY(actions->canSave(0));
    prompter->setFileNames({file});
    actions->OpenTableFile(0);
    QVERIFY(prompter->asked().isEmpty());
    QCOMPARE(snapshot(), before);

    // A run that starts while the dialog is up: the file is refused then.
    waveformRunning = false;
    auto p = std::make_unique<StartsRunPrompter>();
    p->running = &waveformRunning;
    p->setFileNames({file});
    StartsRunPrompter* starts = p.get();
    Prompter::install(std::move(p));
    actions->OpenTableFile(0);
    QCOMPARE(starts->texts(QStringLiteral("notice")), QStringList{TableBusyMessage(TableKind::Waveform)});
    QCOMPARE(snapshot(), before);
}

void TestFilesActions::toolbarButtons()
{
    int currentTab = 3;
    QToolBar* toolbar = BuildToolbar2(window);
    actions->attachToolbar(toolbar, [&currentTab] { return currentTab; });
    QStringList tips;
    for (int i = 1; i <= Toolbar2Buttons; ++i) {
        auto* button = toolbar->findChild<QToolButton*>(QStringLiteral("Toolbar2(%1)").arg(i));
        QVERIFY(button);
        tips << button->toolTip();
    }
    QCOMPARE(tips, (QStringList{"Save a file of csv type", "Open a file of csv type", "", "Save Tabel",
                                "Delete for Tabel", "Print Tabel"}));
    QAction* save = Toolbar2Button(toolbar, 1);
    QAction* open = Toolbar2Button(toolbar, 2);
    QVERIFY(save->isEnabled() && open->isEnabled());

    prompter->setFileNames({path(QStringLiteral("tb"))});
    save->trigger();
    QCOMPARE(readAll(path(QStringLiteral("tb.csv"))).left(14), QByteArray("Type:,KRN_LOG\r"));

    currentTab = 1;
    actions->refreshButtons();
    QVERIFY(!save->isEnabled() && !open->isEnabled());
    currentTab = 2;
    stepsRunning = true;
    actions->refreshButtons();
    QVERIFY(save->isEnabled());
    QVERIFY(!open->isEnabled());
    stepsRunning = false;
    actions->refreshButtons();
    QVERIFY(open->isEnabled());
}

QTEST_MAIN(TestFilesActions)
#include "test_files_actions.moc"
