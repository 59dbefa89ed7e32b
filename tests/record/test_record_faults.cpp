// Crash and full-disk safety of the recorder, shown with real child
// processes: this program runs itself as the child that records.
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <sys/resource.h>

#include "record/record_inspect.h"
#include "record/record_reader.h"
#include "record/record_schema.h"
#include "record/recorder.h"
#include "record_fixture.h"
#include "tests/reliability/full_disk.h"

namespace {

constexpr int kSupplies = 32;
constexpr int kStepsPerBatch = 20; // one flush: 20 readings of each supply
constexpr qint64 kSpacingMs = 10;

double voltsAt(qint64 k, int supply)
{
    return double((k * 7 + supply * 13) % 3600) / 100;
}

// Child: records batches of readings of 32 supplies from `start` on, as
// fast as it can (a short pause between flushes), and says after each committed flush how many steps are
// on disk. It runs until it is killed.
int crashChild(qint64 start, const QString& folder)
{
    RecordWriter writer(folder, QStringLiteral("crash"));
    for (qint64 k = 0;; ) {
        for (int i = 0; i < kStepsPerBatch; ++i, ++k)
            for (int s = 0; s < kSupplies; ++s)
                writer.addReading(Reading(SlotSupplyName(s), start + k * kSpacingMs, voltsAt(k, s), 0.5, k % 17 != 0));
        if (!writer.flush())
            return 3;
        std::printf("committed %lld\n", (long long)k);
        std::fflush(stdout);
        QThread::msleep(1);
    }
}

// Child: records through the Recorder with its timers while the file size
// limit lets only a little be written; lifts the limit 3 s after the first
// problem, reports the problem, the recovery, and how many readings it
// took in all.
// The recorder on a disk that fills up, then has room again 3 s after the
// problem showed: "size-limit" is this process's file size limit (EFBIG)
// with the default retry; "tmpfs" a 1 MiB tmpfs mounted on the folder, most
// of it taken by a filler file that then goes (ENOSPC), retried every 0.5 s.
int fullDiskChild(const QString& folder, const QString& kind)
{
    const bool tmpfs = kind == QLatin1String("tmpfs");
    const QString filler = folder + QStringLiteral("/.filler");
    if (tmpfs) {
        if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=1m,mode=0700") != 0) {
            std::printf("cannot mount a tmpfs: %s\n", std::strerror(errno));
            return 6;
        }
        QFile f(filler);
        if (!f.open(QIODevice::WriteOnly) || f.write(QByteArray(768 * 1024, 'x')) != 768 * 1024)
            return 7;
    } else {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 256 * 1024;
        setrlimit(RLIMIT_FSIZE, &limit);
    }

    BenchEvents hub;
    Recorder recorder({folder, QStringLiteral("full"), {}, tmpfs ? 500 : 10000});
    recorder.attach(&hub);
    qint64 taken = 0;
    qint64 t = BenchNowMs();
    bool hadProblem = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        t += 100;
        for (int s = 0; s < kSupplies; ++s, ++taken)
            hub.reportReading(Reading(SlotSupplyName(s), t, voltsAt(taken, s), 1.25));
    });
    poll.start(5);
    QObject::connect(&recorder, &Recorder::problemChanged, [&](const QString& text) {
        if (!text.isEmpty() && !hadProblem) {
            hadProblem = true;
            std::printf("problem %s\n", qPrintable(text));
            std::fflush(stdout);
            QTimer::singleShot(3000, [tmpfs, filler] {
                if (tmpfs) {
                    QFile::remove(filler);
                    return;
                }
                rlimit l{};
                getrlimit(RLIMIT_FSIZE, &l);
                l.rlim_cur = l.rlim_max;
                setrlimit(RLIMIT_FSIZE, &l);
            });
        } else if (text.isEmpty() && hadProblem) {
            std::printf("resumed\n");
            poll.stop();
            recorder.stop();
            std::printf("taken %lld\n", (long long)taken);
            std::fflush(stdout);
            QCoreApplication::exit(recorder.writer().pendingCount() == 0 ? 0 : 4);
        }
    });
    QTimer::singleShot(40000, [] { QCoreApplication::exit(5); });
    return QCoreApplication::exec();
}

qint64 countReadings(const QString& folder, qint64 from, qint64 to)
{
    qint64 n = 0;
    RecordReader(folder).readings({}, from, to, [&](const RecordedReading&) {
        ++n;
        return true;
    });
    return n;
}

} // namespace

class TestRecordFaults : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { UseBerlinTime(); }

    // Killed 30 times in the middle of its batches, the recording always
    // opens, passes the integrity and tier checks, holds every batch the
    // child reported committed and never part of a batch.
    void killedMidBatch()
    {
        QTemporaryDir dir;
        QRandomGenerator rng(21);
        const qint64 t0 = BerlinMs(2026, 12, 24, 20, 0, 0);
        for (int run = 0; run < 30; ++run) {
            // Each run starts 3 hours after the last: the runs cross midnight.
            const qint64 start = t0 + run * 3 * 3600 * 1000LL;
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--crash-child"), QString::number(start), dir.path()});
            QVERIFY(child.waitForStarted());
            qint64 reported = -1;
            while (reported < 0 && child.waitForReadyRead(10000))
                while (child.canReadLine()) {
                    const QByteArray line = child.readLine().trimmed();
                    if (line.startsWith("committed "))
                        reported = line.mid(10).toLongLong();
                }
            QVERIFY2(reported > 0, "the child committed nothing");
            QTest::qWait(int(rng.bounded(60)));
            child.kill(); // SIGKILL
            QVERIFY(child.waitForFinished(10000));
            for (const QByteArray& line : child.readAllStandardOutput().split('\n'))
                if (line.startsWith("committed "))
                    reported = line.mid(10).toLongLong();

            const qint64 rows = countReadings(dir.path(), start, start + 3 * 3600 * 1000LL - 1);
            QCOMPARE(rows % (kSupplies * kStepsPerBatch), 0);   // whole batches only
            QVERIFY(rows / kSupplies >= reported);              // nothing committed is lost
            QVERIFY(rows / kSupplies <= reported + kStepsPerBatch); // at most the batch in flight went in unreported
            for (const QDate& day : {LocalDayOf(start), LocalDayOf(start + 3 * 3600 * 1000LL)}) {
                const RecordingCheck check = CheckRecordingFile(dir.filePath(DayFileName(day)));
                QVERIFY2(!check.damaged || !QFile::exists(dir.filePath(DayFileName(day))),
                         qPrintable(check.lines.join('\n')));
            }
        }
        QVERIFY(RecordReader(dir.path()).files().size() >= 4);
        const RecordingCheck check = CheckRecording(dir.path());
        QVERIFY2(!check.damaged, qPrintable(check.lines.join('\n')));
    }

    // A disk that fills up: a file size limit (EFBIG), or a small tmpfs
    // (ENOSPC, mounted in the test's own namespace). The recorder names the
    // folder and the reason, keeps taking readings, retries, resumes by
    // itself once there is room, and in the end holds every reading once.
    void fullDisk_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("retrying");
        QTest::newRow("file size limit") << QStringLiteral("size-limit") << QStringLiteral("Retrying every 10 s");
        QTest::newRow("tmpfs full") << QStringLiteral("tmpfs") << QStringLiteral("Retrying every 0.5 s");
    }
    void fullDisk()
    {
        QFETCH(QString, kind);
        QFETCH(QString, retrying);
        QTemporaryDir dir;
        // A tmpfs the child mounted stays in this namespace until it goes.
        struct Unmount {
            QString path;
            ~Unmount() { ::umount2(QFile::encodeName(path).constData(), MNT_DETACH); }
        } unmount{kind == QLatin1String("tmpfs") ? dir.path() : QString()};
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--full-disk-child"), dir.path(), kind});
        QVERIFY(child.waitForFinished(45000));
        const QString out = QString::fromLocal8Bit(child.readAllStandardOutput());
        if (child.exitCode() == 6 && !FullDisk::mountRequired())
            QSKIP(qPrintable(out.trimmed()));
        QVERIFY2(child.exitCode() == 0, qPrintable(QStringLiteral("exit %1: %2").arg(child.exitCode()).arg(out)));
        QVERIFY2(out.contains(QStringLiteral("problem Recording to %1 has stopped: ").arg(dir.path())), qPrintable(out));
        QVERIFY2(out.contains(retrying), qPrintable(out));
        QVERIFY(out.contains(QStringLiteral("resumed")));
        const qint64 taken = out.section(QStringLiteral("taken "), 1).trimmed().toLongLong();
        QVERIFY(taken > 0);
        QCOMPARE(countReadings(dir.path(), 0, std::numeric_limits<qint64>::max() / 4), taken);
        const RecordingCheck check = CheckRecording(dir.path());
        QVERIFY2(!check.damaged, qPrintable(check.lines.join('\n')));
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    UseBerlinTime();
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("--crash-child"))
        return crashChild(args.value(2).toLongLong(), args.value(3));
    if (args.value(1) == QLatin1String("--full-disk-child"))
        return fullDiskChild(args.value(2), args.value(3));
    TestRecordFaults test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_record_faults.moc"
