// krn-benchd as a child process against simulated supplies: it polls and
// records, says "ENDS" to every supply on SIGTERM and exits 0, takes over a
// changed roster on SIGHUP without a new recording, goes on with the same
// day's recording after kill -9, refuses bad options with exit code 2 and
// stops at start-up with its reason when the port or the bench is taken.
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "record/record_reader.h"
#include "store/settings.h"
#include "store/settings_keys.h"
#include "store/store_lock.h"
#include "store/settings.h"
#include "store/settings_keys.h"
#include "tests/service/benchd_fixture.h"

namespace {
// Every reading that replied, per supply name.
QMap<QString, int> RepliedReadings(const QString& folder)
{
    QMap<QString, int> out;
    RecordReader(folder).readings({}, 0, std::numeric_limits<qint64>::max(), [&](const RecordedReading& r) {
        if (r.ok)
            ++out[r.supply];
        return true;
    });
    return out;
}

int RunRecordCheck(const QString& folder, QByteArray* output)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(QStringLiteral(KRN_RECORD_TOOL), {QStringLiteral("check"), folder});
    if (!tool.waitForFinished(10000))
        return -1;
    *output = tool.readAll();
    return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
}
// A datagram socket standing in for systemd's notification socket.
class NotifySocket {
public:
    explicit NotifySocket(const QString& path) : path_(path)
    {
        fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray bytes = path.toLocal8Bit();
        if (fd_ < 0 || size_t(bytes.size()) >= sizeof(address.sun_path))
            return;
        std::memcpy(address.sun_path, bytes.constData(), size_t(bytes.size()));
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
            return;
        notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
            char buffer[512];
            const ssize_t n = ::recv(fd_, buffer, sizeof(buffer), 0);
            if (n > 0)
                messages << QByteArray(buffer, int(n));
        });
    }
    ~NotifySocket()
    {
        notifier_.reset();
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool ok() const { return notifier_ != nullptr; }
    QByteArrayList messages;

private:
    QString path_;
    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
};
// The environment of a service whose notifications go to `socket`.
QProcessEnvironment NotifyEnvironment(const QString& socket)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("NOTIFY_SOCKET"), socket);
    env.insert(QStringLiteral("JOURNAL_STREAM"), QStringLiteral("0:0"));
    env.remove(QStringLiteral("QT_MESSAGE_PATTERN"));
    return env;
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}
} // namespace

class TestBenchd : public QObject {
    Q_OBJECT
private slots:
    // Options from a JSON file; eight supplies polled, recorded and read
    // over the command server; SIGTERM gives each one "ENDS" and the
    // program exits 0.
    void pollsRecordsAndSaysGoodbye()
    {
        BenchdFixture f;
        QVERIFY(f.prepare(8));
        const QString config = f.dir.filePath(QStringLiteral("benchd.json"));
        {
            QFile file(config);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QJsonDocument(QJsonObject{{QStringLiteral("store-dir"), f.dir.path()},
                                                 {QStringLiteral("local-port"), 0},
                                                 {QStringLiteral("sample-period"), 1},
                                                 {QStringLiteral("bench-name"), QStringLiteral("test")}})
                           .toJson());
        }
        quint16 scpiPort = 0;
        {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            scpiPort = probe.serverPort();
        }
        QVERIFY2(f.start({QStringLiteral("--config"), config, QStringLiteral("--scpi"),
                          QStringLiteral("127.0.0.1:%1").arg(scpiPort)}),
                 f.log.constData());
        QVERIFY(f.log.contains("8 supplies connected"));
        QVERIFY2(f.waitForPolls(Range(0, 8), 3), f.log.constData());
        // Each supply's first reply is a logged link-state change.
        QVERIFY(f.waitForLog("slot-07 (127.0.0.1:", 3000));

        // The command server answers with the bench's own readings.
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, scpiPort);
        QVERIFY(QTest::qWaitFor([&] { return client.state() == QAbstractSocket::ConnectedState; }, 5000));
        client.write("*IDN?\nMEAS:VOLT? (@0:7)\nSYST:ERR?\n");
        QByteArrayList answers;
        QVERIFY(QTest::qWaitFor(
            [&] {
                while (client.canReadLine())
                    answers << client.readLine().trimmed();
                return answers.size() >= 3;
            },
            5000));
        QVERIFY2(answers[0].startsWith("KRN,"), answers[0].constData());
        QCOMPARE(answers[1].split(',').size(), 8);
        QVERIFY2(answers[2].startsWith("0,"), answers[2].constData());
        client.disconnectFromHost();

        QElapsedTimer stopping;
        stopping.start();
        f.signal(SIGTERM);
        QVERIFY(f.waitForEnd());
        const qint64 ms = stopping.elapsed();
        std::printf("SIGTERM to exit with 8 supplies: %lld ms (bound %d ms)\n", static_cast<long long>(ms), 1000 + 8 * 100);
        QCOMPARE(f.service.exitStatus(), QProcess::NormalExit);
        QCOMPARE(f.service.exitCode(), 0);
        for (int k = 0; k < 8; ++k)
            QCOMPARE(f.lastLine(k), QStringLiteral("ENDS"));

        const QMap<QString, int> readings = RepliedReadings(f.recordings());
        for (int k = 0; k < 8; ++k)
            QVERIFY2(readings.value(QStringLiteral("slot-%1").arg(k, 2, 10, QLatin1Char('0'))) >= 2,
                     qPrintable(QStringLiteral("slot %1").arg(k)));
    }

    // The pass mode is the one the consoles store (SYS PassMode), said in
    // the start-up line; one by one a period shorter than the console's
    // shortest draws a warning. A stored port out of range is named.
    void passModeFromTheStore_data()
    {
        QTest::addColumn<QString>("passMode");
        QTest::addColumn<QString>("said");
        QTest::addColumn<bool>("warned");
        QTest::newRow("all at once") << "1" << "4 supplies connected, polled all at once every 1 s" << false;
        QTest::newRow("one by one") << "0" << "4 supplies connected, polled one by one every 1 s" << true;
    }
    void passModeFromTheStore()
    {
        QFETCH(QString, passMode);
        QFETCH(QString, said);
        QFETCH(bool, warned);
        BenchdFixture f;
        QVERIFY(f.prepare(4));
        {
            OpenStoreResult opened = OpenStore(f.dir.path(), QLatin1String(DefaultStorePassword));
            QVERIFY(opened.store);
            QVERIFY(WriteSetting(opened.store->sys(), QLatin1String(SettingKey::PassMode), passMode));
            RecordSet& roster = opened.store->multiPs();
            QVERIFY(roster.findFirst({{QStringLiteral("ID"), QStringLiteral("05")}}));
            roster.edit();
            roster.setField(QStringLiteral("Remote_IP"), QStringLiteral("127.0.0.1"));
            roster.setField(QStringLiteral("Remote_Port"), 70000);
            QVERIFY(roster.update());
        }
        QVERIFY2(f.start(f.arguments()), f.log.constData());
        QVERIFY2(f.log.contains(said.toLatin1()), f.log.constData());
        QCOMPARE(f.log.contains("passes may come later than every 1 s"), warned);
        QVERIFY(f.log.contains("bench: ID 05: port 70000 is out of range"));
        QVERIFY2(f.waitForPolls(Range(0, 4), 2), f.log.constData());
    }

    // The recording folder taken away while the service runs, and a file
    // put where it was: the readings that could not be written are counted
    // at shut-down and the exit status says it went wrong.
    void lostReadingsMakeTheExitAFailure()
    {
        BenchdFixture f;
        QVERIFY(f.prepare(2));
        QVERIFY2(f.start(f.arguments()), f.log.constData());
        QVERIFY(f.waitForPolls(Range(0, 2), 2));
        QVERIFY(QDir(f.recordings()).removeRecursively());
        {
            QFile blocker(f.recordings());
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        QVERIFY2(f.waitForLog("was removed or replaced while recording", 10000), f.log.constData());
        QVERIFY2(f.waitForLog("Recording to", 10000), f.log.constData());
        const qint64 since = f.clock.elapsed();
        QVERIFY(f.waitForPolls(Range(0, 2), 1, since));
        f.signal(SIGTERM);
        QVERIFY(f.waitForEnd());
        QCOMPARE(f.service.exitStatus(), QProcess::NormalExit);
        QCOMPARE(f.service.exitCode(), 1);
        QVERIFY2(f.log.contains("could not be written to") && f.log.contains("are lost"), f.log.constData());
        QVERIFY(f.log.contains("stopped, with readings lost"));
    }

    // A PostgreSQL server that cannot be had is logged once, with the
    // reason, and the engine's own noise stays out of the log.
    void postgresProblemIsLogged()
    {
        BenchdFixture f;
        QVERIFY(f.prepare(1));
        quint16 closed = 0;
        {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            closed = probe.serverPort();
        }
        QVERIFY2(f.start(f.arguments({QStringLiteral("--record-url"),
                                      QStringLiteral("postgresql://lab@127.0.0.1:%1/bench").arg(closed)})),
                 f.log.constData());
        QVERIFY2(f.waitForLog("recording: PostgreSQL postgresql://lab@127.0.0.1:", 15000), f.log.constData());
        QVERIFY(f.waitForPolls({0}, 3));
        f.signal(SIGTERM);
        QVERIFY(f.waitForEnd());
        QCOMPARE(f.log.count("is not reachable"), 1);
        QVERIFY2(f.log.contains("Connection refused") || f.log.contains("could not connect"), f.log.constData());
        QVERIFY(!f.log.contains("QPSQLDriver"));
    }

    // SIGHUP after the roster changed: the new set is polled, the old one
    // no more, and the recording goes on in the same file.
    void reloadPollsTheNewRoster()
    {
        BenchdFixture f;
        QVERIFY(f.prepare(8, [](int k) { return k < 4; }));
        QVERIFY2(f.start(f.arguments()), f.log.constData());
        QVERIFY(f.waitForPolls(Range(0, 4), 2));
        QCOMPARE(f.polls(5), 0);
        const QStringList filesBefore = RecordReader(f.recordings()).files();

        QVERIFY(f.writeRoster([](int k) { return k >= 4; }));
        f.log.clear();
        f.signal(SIGHUP);
        QVERIFY2(f.waitForLog("4 supplies connected", 10000), f.log.constData());
        const qint64 reloaded = f.clock.elapsed();
        QVERIFY2(f.waitForPolls(Range(4, 8), 3, reloaded), f.log.constData());
        for (int k = 0; k < 4; ++k)
            QCOMPARE(f.polls(k, reloaded), 0);
        QCOMPARE(f.service.state(), QProcess::Running);

        f.signal(SIGTERM);
        QVERIFY(f.waitForEnd());
        QCOMPARE(f.service.exitCode(), 0);
        QCOMPARE(RecordReader(f.recordings()).files(), filesBefore);
        const QMap<QString, int> readings = RepliedReadings(f.recordings());
        QVERIFY(readings.value(QStringLiteral("slot-00")) >= 2);
        QVERIFY(readings.value(QStringLiteral("slot-07")) >= 2);
    }

    // kill -9, then a new start: the same day's file goes on and
    // krn-record finds it sound.
    void restartAfterKillContinuesTheRecording()
    {
        BenchdFixture f;
        QVERIFY(f.prepare(2));
        QVERIFY2(f.start(f.arguments()), f.log.constData());
        QVERIFY(f.waitForPolls({0, 1}, 3));
        // Past the recorder's one-second flush.
        QTest::qWait(1500);
        f.service.kill();
        QVERIFY(f.waitForEnd());
        const QMap<QString, int> before = RepliedReadings(f.recordings());
        QVERIFY(before.value(QStringLiteral("slot-00")) > 0);
        const QStringList files = RecordReader(f.recordings()).files();
        QCOMPARE(files.size(), 1);

        // The dead process's locks are taken over.
        QVERIFY2(f.start(f.arguments()), f.log.constData());
        const qint64 restarted = f.clock.elapsed();
        QVERIFY(f.waitForPolls({0, 1}, 3, restarted));
        f.signal(SIGTERM);
        QVERIFY(f.waitForEnd());
        QCOMPARE(f.service.exitCode(), 0);
        QCOMPARE(RecordReader(f.recordings()).files(), files);
        QVERIFY(RepliedReadings(f.recordings()).value(QStringLiteral("slot-00")) >= before.value(QStringLiteral("slot-00")) + 3);
        QByteArray output;
        QCOMPARE(RunRecordCheck(f.recordings(), &output), 0);
    }

    // Run by systemd: ready once the roster is loaded, the watchdog after
    // each pass, stopping on SIGTERM; the log lines carry their priority.
    void tellsSystemd()
    {
        BenchdFixture f;
        QVERIFY(f.prepare(2));
        NotifySocket notify(f.dir.filePath(QStringLiteral("notify")));
        QVERIFY(notify.ok());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("NOTIFY_SOCKET"), f.dir.filePath(QStringLiteral("notify")));
        env.insert(QStringLiteral("WATCHDOG_USEC"), QStringLiteral("30000000"));
        env.insert(QStringLiteral("JOURNAL_STREAM"), QStringLiteral("0:0"));
        env.remove(QStringLiteral("QT_MESSAGE_PATTERN"));
        f.service.setProcessEnvironment(env);
        QVERIFY2(f.start(f.arguments()), f.log.constData());
        QVERIFY(QTest::qWaitFor([&] { return notify.messages.count("WATCHDOG=1") >= 2; }, 10000));
        QCOMPARE(notify.messages.value(0), QByteArray("READY=1"));
        f.signal(SIGTERM);
        QVERIFY(f.waitForEnd());
        QCOMPARE(f.service.exitCode(), 0);
        QVERIFY(notify.messages.contains("STOPPING=1"));
        QVERIFY2(f.log.contains("<6>bench: 2 supplies connected"), f.log.constData());
    }

    // Nothing to poll (no connected row, or none with a usable address):
    // still READY=1 and the store let go, so the GUI can fill the roster;
    // every RELOADING=1 is followed by READY=1, a refused file's too.
    void readyWithNothingToPollAndAfterEveryReload_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QString>("address");
        QTest::newRow("empty roster") << false << QStringLiteral("127.0.0.1");
        QTest::newRow("no usable address") << true << QStringLiteral("127.0.0.300");
    }
    void readyWithNothingToPollAndAfterEveryReload()
    {
        QFETCH(bool, connected);
        QFETCH(QString, address);
        BenchdFixture f;
        QVERIFY(f.prepare(1, [&](int) { return connected; }));
        {
            OpenStoreResult opened = OpenStore(f.dir.path(), QLatin1String(DefaultStorePassword));
            QVERIFY(opened.store);
            RecordSet& roster = opened.store->multiPs();
            QVERIFY(roster.findFirst({{QStringLiteral("ID"), QStringLiteral("00")}}));
            roster.edit();
            roster.setField(QStringLiteral("Remote_IP"), address);
            QVERIFY(roster.update());
        }
        const QString socket = f.dir.filePath(QStringLiteral("notify"));
        NotifySocket notify(socket);
        QVERIFY(notify.ok());
        f.service.setProcessEnvironment(NotifyEnvironment(socket));
        const QString ini = f.dir.filePath(QStringLiteral("benchd.ini"));
        QVERIFY(WriteFile(ini, "sample-period=1\n"));
        QVERIFY2(f.start(f.arguments({QStringLiteral("--config"), ini})), f.log.constData());
        QTRY_COMPARE_WITH_TIMEOUT(notify.messages, QByteArrayList{"READY=1"}, 10000);
        {
            const StoreLockResult lock = LockStoreFolder(f.dir.path());
            QVERIFY2(lock.lock, qPrintable(lock.heldElsewhere));
        }

        QVERIFY(WriteFile(ini, "sample-period=fast\n"));
        f.signal(SIGHUP);
        QTRY_COMPARE_WITH_TIMEOUT(notify.messages, (QByteArrayList{"READY=1", "RELOADING=1", "READY=1"}), 10000);
        QVERIFY2(f.waitForLog("benchd.ini: --sample-period", 5000), f.log.constData());

        QVERIFY(WriteFile(ini, "sample-period=2\n"));
        f.signal(SIGHUP);
        QTRY_COMPARE_WITH_TIMEOUT(notify.messages.size(), 5, 10000);
        QCOMPARE(notify.messages.mid(3), (QByteArrayList{"RELOADING=1", "READY=1"}));
        f.signal(SIGTERM);
        QVERIFY(f.waitForEnd());
        QCOMPARE(f.service.exitCode(), 0);
        QCOMPARE(notify.messages.last(), QByteArray("STOPPING=1"));
    }

    void refusesBadOptions_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("config"); // written to a file named by the first argument's "{}"
        QTest::addColumn<QByteArray>("reason");
        QTest::newRow("unknown option") << QStringList{QStringLiteral("--bogus")} << QByteArray() << QByteArray("--bogus");
        QTest::newRow("missing value") << QStringList{QStringLiteral("--store-dir")} << QByteArray() << QByteArray("needs a value");
        QTest::newRow("sample period 0") << QStringList{QStringLiteral("--sample-period=0")} << QByteArray()
                                         << QByteArray("--sample-period");
        QTest::newRow("port not a number") << QStringList{QStringLiteral("--local-port"), QStringLiteral("x")} << QByteArray()
                                           << QByteArray("--local-port");
        QTest::newRow("steps without single") << QStringList{QStringLiteral("--run-steps")} << QByteArray()
                                              << QByteArray("--single");
        QTest::newRow("cycles without steps") << QStringList{QStringLiteral("--single"), QStringLiteral("--cycles=2")}
                                              << QByteArray() << QByteArray("--cycles goes with --run-steps");
        QTest::newRow("cycles out of range")
            << QStringList{QStringLiteral("--single"), QStringLiteral("--run-steps"), QStringLiteral("--cycles=1000")}
            << QByteArray() << QByteArray("--cycles takes");
        QTest::newRow("single with the bench's period")
            << QStringList{QStringLiteral("--single"), QStringLiteral("--sample-period=5")} << QByteArray()
            << QByteArray("--sample-period is the bench's");
        QTest::newRow("record keep days") << QStringList{QStringLiteral("--record-keep-days=-1")} << QByteArray()
                                          << QByteArray("--record-keep-days");
        QTest::newRow("no config file") << QStringList{QStringLiteral("--config"), QStringLiteral("/nonexistent/b.ini")}
                                        << QByteArray() << QByteArray("no such file");
        QTest::newRow("ini unknown key") << QStringList{QStringLiteral("--config"), QStringLiteral("{}.ini")}
                                         << QByteArray("[benchd]\nsample-rate=5\n") << QByteArray("--sample-rate");
        QTest::newRow("ini bad value") << QStringList{QStringLiteral("--config"), QStringLiteral("{}.ini")}
                                       << QByteArray("sample-period=fast\n") << QByteArray("--sample-period");
        QTest::newRow("json not an object") << QStringList{QStringLiteral("--config"), QStringLiteral("{}.json")}
                                            << QByteArray("[1,2]") << QByteArray("JSON object");
        QTest::newRow("json flag as text") << QStringList{QStringLiteral("--config"), QStringLiteral("{}.json")}
                                           << QByteArray("{\"no-record\": \"maybe\"}") << QByteArray("true or false");
    }

    // Refused before anything is opened: exit code 2 and the reason.
    void refusesBadOptions()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, config);
        QFETCH(QByteArray, reason);
        QTemporaryDir dir;
        for (QString& a : args)
            if (a.startsWith(QLatin1String("{}"))) {
                a = dir.filePath(QStringLiteral("config") + a.mid(2));
                QFile file(a);
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write(config);
            }
        QProcess p;
        p.start(QStringLiteral(KRN_BENCHD), QStringList{QStringLiteral("--store-dir"), dir.filePath(QStringLiteral("s"))} + args);
        QVERIFY(p.waitForFinished(10000));
        const QByteArray err = p.readAllStandardError();
        QCOMPARE(p.exitCode(), 2);
        QVERIFY2(err.contains(reason), err.constData());
        // Nothing was made: not even the store's folder.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("s"))));
    }

    // A port another program holds, and a bench another service runs: the
    // start-up stops with exit code 1 and says why.
    void startupFailuresSayWhy()
    {
        BenchdFixture f;
        QVERIFY(f.prepare(1));
        QUdpSocket busy;
        QVERIFY(busy.bind(QHostAddress::AnyIPv4, 0));
        QProcess p;
        p.start(QStringLiteral(KRN_BENCHD), QStringList{QStringLiteral("--store-dir"), f.dir.path(), QStringLiteral("--local-port"),
                                                        QString::number(busy.localPort())});
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), 1);
        QVERIFY2(p.readAllStandardError().contains(QByteArray::number(busy.localPort())), "the port is named");

        // A command-server port held by another program, with nothing to
        // poll (the bench runs at once): no "ready" before the refusal.
        {
            QTcpServer held;
            QVERIFY(held.listen(QHostAddress::LocalHost, 0));
            QTemporaryDir empty;
            quint16 freeUdp = 0;
            {
                QUdpSocket probe;
                QVERIFY(probe.bind(QHostAddress::AnyIPv4, 0));
                freeUdp = probe.localPort();
            }
            QProcess q;
            q.start(QStringLiteral(KRN_BENCHD),
                    QStringList{QStringLiteral("--store-dir"), empty.path(), QStringLiteral("--local-port"), QString::number(freeUdp),
                                QStringLiteral("--scpi"), QStringLiteral("127.0.0.1:%1").arg(held.serverPort())});
            QVERIFY(q.waitForFinished(10000));
            const QByteArray err = q.readAllStandardError();
            QCOMPARE(q.exitCode(), 1);
            const QByteArray out = q.readAllStandardOutput();
            QVERIFY2(!out.contains("ready"), err.constData());
            QVERIFY2(err.contains(QByteArray::number(held.serverPort())), err.constData());
        }

        QVERIFY2(f.start(f.arguments()), f.log.constData());
        QProcess second;
        second.start(QStringLiteral(KRN_BENCHD), f.arguments());
        QVERIFY(QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, 10000));
        QCOMPARE(second.exitCode(), 1);
        const QByteArray err = second.readAllStandardError();
        QVERIFY2(err.contains("the bench is run by another process") && err.contains(QByteArray::number(f.service.processId())),
                 err.constData());
        f.signal(SIGTERM);
        QVERIFY(f.waitForEnd());
        QCOMPARE(f.service.exitCode(), 0);
    }

    // Without --local-port the bench takes the multi-supply console's port
    // from the store (Port Setup's row): a port in use there is named.
    void localPortComesFromTheStore()
    {
        BenchdFixture f;
        QVERIFY(f.prepare(1));
        QUdpSocket busy;
        QVERIFY(busy.bind(QHostAddress::AnyIPv4, 0));
        {
            OpenStoreResult opened = OpenStore(f.dir.path(), QString::fromLatin1(DefaultStorePassword));
            QVERIFY(opened.store);
            QVERIFY(WriteSetting(opened.store->sys(), QLatin1String(SettingKey::MultiLocalPort),
                                 QString::number(busy.localPort())));
        }
        QProcess p;
        p.start(QStringLiteral(KRN_BENCHD), QStringList{QStringLiteral("--store-dir"), f.dir.path()});
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), 1);
        QVERIFY2(p.readAllStandardError().contains("UDP port " + QByteArray::number(busy.localPort())),
                 "the store's port is named");
        // Given on the command line, the option wins.
        QVERIFY2(f.start(f.arguments()), f.log.constData());
        f.signal(SIGTERM);
        QVERIFY(f.waitForEnd());
        QCOMPARE(f.service.exitCode(), 0);
    }

    // A store folder that holds no store (a typing slip): the service makes
    // a new store and says that its roster is empty and nothing is polled.
    void newStoreIsReported()
    {
        QTemporaryDir dir;
        ServiceChild child;
        const QString folder = dir.filePath(QStringLiteral("no-such-bench"));
        QVERIFY2(child.startService({QStringLiteral("--store-dir"), folder, QStringLiteral("--local-port"),
                                     QStringLiteral("0")},
                                    "nothing is polled"),
                 child.log.constData());
        QVERIFY2(child.log.contains("a new one was made") && child.log.contains("roster is empty"),
                 child.log.constData());
        QVERIFY2(child.waitForLog("no roster row is connected", 10000), child.log.constData());
        QVERIFY(QFile::exists(folder + QStringLiteral("/KRN.DB")));
        child.signal(SIGTERM);
        QVERIFY(child.waitForEnd());
        QCOMPARE(child.service.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestBenchd)
#include "test_benchd.moc"
