// Kill -9 of a process in the middle of saving the step table or a group log:
// afterwards the store passes its integrity check and holds one generation
// whole (E_ rows; a group log's table and catalogue row), the last one
// committed or the one in flight, never a mixture.
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <functional>
#include <map>

#include "multi/session/group_log.h"
#include "single/session/step_table_store.h"
#include "store/sql.h"
#include "store/store.h"
#include "store/store_location.h"
#include "tests/reliability/crash_rows.h"

namespace {

std::unique_ptr<Store> Open(const QString& folder)
{
    OpenStoreResult opened = OpenStore(folder, QLatin1String(DefaultStorePassword));
    if (!opened.store)
        qWarning("store did not open: %s", qPrintable(opened.error));
    return std::move(opened.store);
}

QString IntegrityCheck(Database& db)
{
    Statement check(db, QStringLiteral("PRAGMA integrity_check"));
    if (!check.ok())
        return check.error();
    QStringList lines;
    while (check.step() == Statement::Step::Row)
        lines << check.column(0).toString();
    return lines.join(u'\n');
}

// The last generation the helper reported committed, or -1.
int LastSaved(const QByteArray& output)
{
    int last = -1;
    for (const QByteArray& line : output.split('\n'))
        if (line.startsWith("saved "))
            last = line.mid(6).toInt();
    return last;
}

// Generations as the store gives them back (cells in their stored form).
class ExpectedSteps {
public:
    const StepRows& rows(int generation)
    {
        auto it = cache_.find(generation);
        if (it != cache_.end())
            return it->second;
        if (!scratch_)
            scratch_ = Open(dir_.path());
        SaveStepTable(scratch_->db(), CrashGeneration(generation));
        return cache_[generation] = LoadStepTable(scratch_->db()).value_or(StepRows{});
    }

private:
    QTemporaryDir dir_;
    std::unique_ptr<Store> scratch_;
    std::map<int, StepRows> cache_;
};

// What a kind of save writes, and whether the store holds a generation whole.
struct CrashTarget {
    const char* mode;
    std::function<bool(Database&, int)> save;
    std::function<bool(Database&, int)> holds;
};

// Starts the helper again and again, kills it at varied moments, and checks
// the store after each kill. Returns how many kills fell into the save loop.
void KillDuringSaves(const CrashTarget& target, int rounds, int maxDelayMs, int* killedAfterSaves, int* inFlight)
{
    QTemporaryDir dir;
    int current = 0;
    {
        auto store = Open(dir.path());
        QVERIFY(store);
        QVERIFY(target.save(store->db(), current));
    }
    QRandomGenerator rng(20261224);
    for (int round = 0; round < rounds; ++round) {
        QProcess saver;
        saver.start(QStringLiteral(KRN_CRASH_SAVER_BIN),
                    {QLatin1String(target.mode), dir.path(), QString::number(current + 1)});
        QVERIFY2(saver.waitForStarted(5000), qPrintable(saver.errorString()));
        // Varied moments: counted from the start on even rounds (while it
        // opens the store, at its first save, well into its loop), from its
        // "open" on odd ones, so a slow start still leaves kills mid-save.
        QByteArray output;
        if (round % 2) {
            QElapsedTimer opening;
            opening.start();
            while (!output.contains("open\n") && opening.elapsed() < 10000 && saver.waitForReadyRead(1000))
                output += saver.readAllStandardOutput();
        }
        const int delayMs = int(rng.bounded(round % 2 ? maxDelayMs / 3 : maxDelayMs));
        QTest::qWait(delayMs);
        ::kill(pid_t(saver.processId()), SIGKILL);
        QVERIFY(saver.waitForFinished(5000));
        QCOMPARE(saver.exitStatus(), QProcess::CrashExit);
        output += saver.readAllStandardOutput();
        const int saved = LastSaved(output);
        const QByteArray errors = saver.readAllStandardError();
        QVERIFY2(errors.isEmpty(), errors.constData());

        auto store = Open(dir.path());
        QVERIFY(store);
        QCOMPARE(IntegrityCheck(store->db()), QStringLiteral("ok"));
        const int committed = saved >= 0 ? saved : current;
        int found = -1;
        for (int g : {committed, committed + 1})
            if (target.holds(store->db(), g))
                found = g;
        QVERIFY2(found >= 0, qPrintable(QStringLiteral("round %1 (killed after %2 ms, last saved %3): the store "
                                                       "holds neither generation %4 nor %5 whole")
                                            .arg(round)
                                            .arg(delayMs)
                                            .arg(saved)
                                            .arg(committed)
                                            .arg(committed + 1)));
        if (saved >= 0)
            ++*killedAfterSaves;
        if (found == committed + 1)
            ++*inFlight;
        current = found;
    }
}

} // namespace

class TestCrashSafety : public QObject {
    Q_OBJECT
private slots:
    void killDuringSave_data();
    void killDuringSave();
};

void TestCrashSafety::killDuringSave_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("step table") << QStringLiteral("steps");
    QTest::newRow("group log") << QStringLiteral("group");
}

void TestCrashSafety::killDuringSave()
{
    QFETCH(QString, mode);
    ExpectedSteps expectedSteps;
    CrashTarget target;
    if (mode == QLatin1String("steps")) {
        target = {"steps",
                  [](Database& db, int g) { return SaveStepTable(db, CrashGeneration(g)).ok(); },
                  [&expectedSteps](Database& db, int g) {
                      const std::optional<StepRows> rows = LoadStepTable(db);
                      return rows && *rows == expectedSteps.rows(g);
                  }};
    } else {
        target = {"group",
                  [](Database& db, int g) {
                      return SaveGroupLog(db, QLatin1String(CrashGroupName), CrashGroupLog(g),
                                          QDateTime::currentDateTime())
                          .ok();
                  },
                  [](Database& db, int g) {
                      // One catalogue entry, and the table and its catalogue
                      // row (the period) of the same generation.
                      if (ListGroupLogs(db).count(QLatin1String(CrashGroupName)) != 1)
                          return false;
                      const std::optional<GroupLog> log = OpenGroupLog(db, QLatin1String(CrashGroupName));
                      return log && SameGroupLog(*log, CrashGroupLog(g));
                  }};
    }
    constexpr int Rounds = 30;
    int killedAfterSaves = 0;
    int inFlight = 0;
    KillDuringSaves(target, Rounds, 400, &killedAfterSaves, &inFlight);
    if (QTest::currentTestFailed())
        return;
    qInfo("%d of %d kills fell into the save loop; %d times the save in flight had committed", killedAfterSaves,
          Rounds, inFlight);
    // Most kills came while it was saving, not before.
    QVERIFY(killedAfterSaves >= Rounds / 4);
}

QTEST_MAIN(TestCrashSafety)
#include "test_crash_safety.moc"
