// Saves on a real full disk, for every writer of the application: the step
// table's CSV file, the group log's .xls export and the print preview's PDF.
// Each save must leave the old file whole, leave no temporary behind and
// tell the operator the system's reason. Also: the temporaries a killed save
// left behind are removed by the next save of that file.
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "ui/print_preview.h"
#include "ui/prompter.h"
#include "common/atomic_save.h"
#include "multi/outputfrm.h"
#include "single/log/file_actions.h"
#include "single/log/print_tables.h"
#include "single/log/table_file_names.h"
#include "tests/multi/multi_fixture.h"
#include "tests/reliability/full_disk.h"
#include "tests/single/files_fixture.h"

namespace {

const QByteArray OldFile("the old file, whole\r\n");

// Answers the save dialog, then makes the disk full; lifts a size limit
// again when the notice comes, so nothing else the test writes is cut.
class FillingPrompter : public ScriptedPrompter {
public:
    FullDisk* disk = nullptr;
    bool armed = false;
    QCoro::Task<QString> saveFileName(QWidget* parent, QString proposed, QString filter) override
    {
        QString name = co_await ScriptedPrompter::saveFileName(parent, proposed, filter);
        armed = disk->arm();
        co_return name;
    }
    QCoro::Task<void> notice(QWidget* parent, QString text) override
    {
        disk->release();
        co_await ScriptedPrompter::notice(parent, text);
    }
};

} // namespace

class TestDiskFaults : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void fullDiskKeepsTheOldFile_data();
    void fullDiskKeepsTheOldFile();
    void staleTemporariesAreRemoved();

private:
    // Saves over `target` with `writer` ("csv", "xls", "pdf"); the notices.
    QStringList save(const QString& writer, const QString& target, FullDisk* disk);
};

void TestDiskFaults::cleanup()
{
    Prompter::install(nullptr);
}

void TestDiskFaults::fullDiskKeepsTheOldFile_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("writer");
    for (const auto& [kind, disk] : {std::pair{FullDisk::Tmpfs, "tmpfs"}, std::pair{FullDisk::SizeLimit, "size limit"}})
        for (const char* writer : {"csv", "xls", "pdf"})
            QTest::addRow("%s, %s", disk, writer) << int(kind) << QString::fromLatin1(writer);
}

QStringList TestDiskFaults::save(const QString& writer, const QString& target, FullDisk* disk)
{
    // The multi console's fixture installs a prompter of its own: ours goes
    // in after it.
    std::unique_ptr<MultiFixture> multi;
    if (writer == QLatin1String("xls"))
        multi = std::make_unique<MultiFixture>();
    auto p = std::make_unique<FillingPrompter>();
    p->disk = disk;
    p->setFileNames({target});
    p->setAnswers({Prompter::Answer::Yes});
    FillingPrompter* prompter = p.get();
    Prompter::install(std::move(p));
    if (writer == QLatin1String("csv")) {
        // The step table's save through the console's file actions.
        QWidget window;
        StepTableContent steps = SampleSteps();
        auto* actions = new FileActions(&window);
        actions->setConsoleTexts({[] { return QStringLiteral("127.0.0.1"); }, [] { return QStringLiteral("Bench 3"); },
                                  [] { return QStringLiteral("soak"); }, {}, {}});
        actions->setStepTable({[&steps] { return steps; }, [&steps](const StepTableContent& s) { steps = s; },
                               [] { return false; }});
        QSignalSpy saved(actions, &FileActions::saved);
        QCoro::waitFor(actions->SaveTableFile(2));
        if (!saved.isEmpty())
            return {QStringLiteral("<reported saved>")};
    } else if (writer == QLatin1String("pdf")) {
        // The preview's "Save PDF" of the step printout.
        QWidget window;
        PrintJob job;
        job.title = QStringLiteral("External Timed Program");
        job.render = [](QPagedPaintDevice& d) {
            return PrintStepTable(d, {QString(), QStringLiteral("Bench 3"), QStringLiteral("soak")}, SampleSteps(),
                                  QDateTime::currentDateTime());
        };
        QCoro::waitFor(SavePrintoutPdf(QPointer<QWidget>(&window), job));
    } else {
        // The multi console's export of one supply's log.
        MultiFixture& f = *multi;
        if (!f.open(1) || !f.start() || !f.pass())
            return {QStringLiteral("<no console>")};
        MultiFrm* c = f.console;
        c->exportXlsClicked();
        OutPutFrm* d = c->groupDialog();
        if (!d)
            return {QStringLiteral("<no dialog>")};
        d->FGrid_Click(0, 3);
        d->findChild<QPushButton*>(QStringLiteral("CmdOK"))->click();
        if (!QTest::qWaitFor([prompter] { return !prompter->texts(QStringLiteral("notice")).isEmpty(); }, 5000))
            return {QStringLiteral("<no notice>")};
        return prompter->texts(QStringLiteral("notice"));
    }
    return prompter->texts(QStringLiteral("notice"));
}

void TestDiskFaults::fullDiskKeepsTheOldFile()
{
    QFETCH(int, kind);
    QFETCH(QString, writer);
    FullDisk disk{FullDisk::Kind(kind)};
    if (!disk.problem().isEmpty() && FullDisk::mountRequired())
        QFAIL(qPrintable(disk.problem()));
    if (!disk.problem().isEmpty())
        QSKIP(qPrintable(disk.problem()));
    const QString target = disk.path(QStringLiteral("out.") + writer);
    QVERIFY(PutFile(target, OldFile));
    const QStringList notices = save(writer, target, &disk);
    disk.release();
    QCOMPARE(notices.size(), 1);
    QVERIFY2(notices[0].contains(disk.reason()), qPrintable(notices[0]));
    QVERIFY2(notices[0].contains(QStringLiteral("out.") + writer), qPrintable(notices[0]));
    QCOMPARE(FileBytes(target), OldFile);
    QCOMPARE(disk.files(), QStringList{QStringLiteral("out.") + writer});
}

void TestDiskFaults::staleTemporariesAreRemoved()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("out.csv"));
    const QDateTime killedAt = QDateTime::currentDateTime().addSecs(-3600);
    // Left by a save killed an hour ago; one in flight right now; files of
    // the operator's that only look alike.
    const QStringList stale{QStringLiteral("out.csv.HrTcJy"), QStringLiteral("out.csv.aBcDeF")};
    const QStringList kept{QStringLiteral("out.csv.QwErTy"), QStringLiteral("out.csv.backup"),
                           QStringLiteral("out.csv.BACKUP"), QStringLiteral("out.csv.Ab12Cd"),
                           QStringLiteral("other.csv.HrTcJy")};
    for (const QString& name : stale + kept) {
        QVERIFY(PutFile(dir.filePath(name), "Type:,KRN_ETP\r\nIP:,"));
        if (name != QLatin1String("out.csv.QwErTy")) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::ReadWrite) && f.setFileTime(killedAt, QFileDevice::FileModificationTime));
        }
    }
    QString reason;
    QVERIFY2(SaveFileAtomically(target, "new", &reason), qPrintable(reason));
    QCOMPARE(FileBytes(target), QByteArray("new"));
    QStringList expected = kept;
    expected << QStringLiteral("out.csv");
    expected.sort();
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files, QDir::Name), expected);
}

QTEST_MAIN(TestDiskFaults)
#include "test_disk_faults.moc"
