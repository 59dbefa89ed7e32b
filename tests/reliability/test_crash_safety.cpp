// Kill -9 of a process in the middle of saving the step table: afterwards the
// store passes its integrity check and E_ holds one generation of rows whole,
// the last one committed or the one in flight, never a mixture.
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <map>

#include "single/steps/step_table_store.h"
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
class Expected {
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

} // namespace

class TestCrashSafety : public QObject {
    Q_OBJECT
private slots:
    void killDuringStepTableSave();
};

void TestCrashSafety::killDuringStepTableSave()
{
    QTemporaryDir dir;
    Expected expected;
    int current = 0;
    {
        auto store = Open(dir.path());
        QVERIFY(store);
        QVERIFY(SaveStepTable(store->db(), CrashGeneration(current)));
    }
    QRandomGenerator rng(20261224);
    int killedAfterSaves = 0;
    int inFlightFound = 0;
    constexpr int Rounds = 30;
    for (int round = 0; round < Rounds; ++round) {
        QProcess saver;
        saver.start(QStringLiteral(KRN_CRASH_SAVER_BIN), {dir.path(), QString::number(current + 1)});
        QVERIFY2(saver.waitForStarted(5000), qPrintable(saver.errorString()));
        // Varied moments: while it opens the store, at its first save, and
        // well into its loop.
        const int delayMs = int(rng.bounded(400));
        QTest::qWait(delayMs);
        ::kill(pid_t(saver.processId()), SIGKILL);
        QVERIFY(saver.waitForFinished(5000));
        QCOMPARE(saver.exitStatus(), QProcess::CrashExit);
        const int saved = LastSaved(saver.readAllStandardOutput());
        const QByteArray errors = saver.readAllStandardError();
        QVERIFY2(errors.isEmpty(), errors.constData());

        auto store = Open(dir.path());
        QVERIFY(store);
        QCOMPARE(IntegrityCheck(store->db()), QStringLiteral("ok"));
        const std::optional<StepRows> rows = LoadStepTable(store->db());
        QVERIFY(rows);
        const int committed = saved >= 0 ? saved : current;
        int found = -1;
        for (int g : {committed, committed + 1})
            if (*rows == expected.rows(g))
                found = g;
        QVERIFY2(found >= 0, qPrintable(QStringLiteral("round %1 (killed after %2 ms, last saved %3): E_ is "
                                                       "neither generation %4 nor %5 whole")
                                            .arg(round)
                                            .arg(delayMs)
                                            .arg(saved)
                                            .arg(committed)
                                            .arg(committed + 1)));
        if (saved >= 0)
            ++killedAfterSaves;
        if (found == committed + 1)
            ++inFlightFound;
        current = found;
    }
    qInfo("%d of %d kills fell into the save loop; %d times the save in flight had committed", killedAfterSaves,
          Rounds, inFlightFound);
    // Most kills came while it was saving, not before.
    QVERIFY(killedAfterSaves >= Rounds / 3);
}

QTEST_MAIN(TestCrashSafety)
#include "test_crash_safety.moc"
