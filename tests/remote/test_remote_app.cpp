// The program itself with its remote options, as a child process: the
// command server asked for on the command line or kept on by its SYS row,
// a binding beyond loopback without a token refused at start-up, and the
// MQTT status (reached also when the broker comes after the program) with
// its last will when the program is killed.
#include <QTcpServer>
#include <QtTest>

#include <memory>

#include "mosquitto_broker.h"
#include "python_client.h"
#include "store/settings.h"
#include "store/settings_keys.h"
#include "store/store.h"
#include "store/store_location.h"
#include "tests/ready_line.h"

namespace {

quint16 FreePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

class App {
public:
    QTemporaryDir dir;
    QProcess process;

    void start(const QStringList& arguments)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("KRN_NO_DIALOGS"), QStringLiteral("1"));
        env.remove(QStringLiteral("KRN_STORE_DIR"));
        env.remove(QStringLiteral("KRN_STORE_PASSWORD"));
        env.remove(QStringLiteral("KRN_SCPI_TOKEN"));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(KRN_CONTROL_BIN), QStringList{QStringLiteral("--store-dir"), dir.path()} + arguments);
        process.waitForStarted(5000);
    }
    bool ended(int timeoutMs = 10000)
    {
        return QTest::qWaitFor([this] { return process.state() == QProcess::NotRunning; }, timeoutMs);
    }
    ~App()
    {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(5000))
                process.kill();
            process.waitForFinished(2000);
        }
    }
};

} // namespace

class TestRemoteApp : public QObject {
    Q_OBJECT
private slots:
    void serverFromOptionAndSetting();
    void beyondLoopbackWithoutTokenEndsStartUp();
    void lastWillOnKill();
    void secretsLeaveTheProcessList();
    void webServerFromOptionAndSetting();
};

void TestRemoteApp::serverFromOptionAndSetting()
{
    const quint16 port = FreePort();
    App first;
    first.start({QStringLiteral("--scpi"), QString::number(port), QStringLiteral("--scpi-read-only")});
    bool ok = false;
    const QString script = QStringLiteral(
        "for k in range(150):\n"
        "    try:\n"
        "        i = inst()\n"
        "        idn = i.query('*IDN?')\n"
        "        break\n"
        "    except Exception:\n"
        "        time.sleep(0.1)\n"
        "out(idn.split(',')[:2])\n"
        "i.write('OUTP:ALL OFF')\n"
        "out(i.query('SYST:ERR?'))\n");
    QStringList got = PythonClient::Run(script, port, &ok);
    QVERIFY(ok);
    QCOMPARE(got, (QStringList{"['KRN', 'KRN Control']", "-203,\"Command protected;the server is read-only\""}));
    first.process.terminate();
    QVERIFY(first.ended());

    // Without --scpi the SYS row keeps it on.
    App second;
    {
        OpenStoreResult opened = OpenStore(second.dir.path(), QLatin1String(DefaultStorePassword));
        QVERIFY(opened.store);
        QVERIFY(WriteSetting(opened.store->sys(), QLatin1String(SettingKey::ScpiServer),
                             QStringLiteral("127.0.0.1:%1").arg(port)));
    }
    second.start({});
    got = PythonClient::Run(script, port, &ok);
    QVERIFY(ok);
    QCOMPARE(got.value(0), QStringLiteral("['KRN', 'KRN Control']"));
    QCOMPARE(got.value(1), QStringLiteral("0,\"No error\""));
}

void TestRemoteApp::beyondLoopbackWithoutTokenEndsStartUp()
{
    App app;
    app.start({QStringLiteral("--scpi"), QStringLiteral("0.0.0.0:%1").arg(FreePort())});
    QVERIFY(app.ended());
    QCOMPARE(app.process.exitCode(), 2);
    QVERIFY(app.process.readAllStandardError().contains("only with a token"));
}

void TestRemoteApp::lastWillOnKill()
{
    // The program starts before its broker: it keeps trying.
    MosquittoBroker broker;
    App app;
    app.start({QStringLiteral("--mqtt"), QStringLiteral("mqtt://127.0.0.1:%1/krn/t1").arg(broker.choosePort())});
    // It has started (its remote interfaces too) and found no broker.
    QVERIFY2(WaitForReady(app.process), app.process.readAllStandardError().constData());
    QVERIFY(broker.start());
    TopicReader status;
    status.start(broker.port(), QStringLiteral("krn/t1/status"));
    QVERIFY(status.waitFor(QStringLiteral("krn/t1/status"), QStringLiteral("online"), 15000));
    app.process.kill(); // SIGKILL: no goodbye, the broker sends the last will
    QVERIFY(app.ended());
    QVERIFY(status.waitFor(QStringLiteral("krn/t1/status"), QStringLiteral("offline")));
    QCOMPARE(status.payloads(QStringLiteral("krn/t1/status")), (QStringList{"online", "offline"}));
    // Retained for whoever asks later.
    TopicReader late;
    late.start(broker.port(), QStringLiteral("krn/t1/status"), {"-C", "1", "-W", "3"});
    QVERIFY(late.finished());
    QCOMPARE(late.payloads(QStringLiteral("krn/t1/status")), QStringList{"offline"});
}

void TestRemoteApp::secretsLeaveTheProcessList()
{
    const quint16 port = FreePort();
    App app;
    app.start({QStringLiteral("--scpi"), QString::number(port), QStringLiteral("--scpi-token"),
               QStringLiteral("s3cret-token"), QStringLiteral("--mqtt"),
               QStringLiteral("mqtt://lab:pw-secret@127.0.0.1:%1/krn/t2").arg(FreePort())});
    // The token was read before it was blanked: it still opens the server.
    bool ok = false;
    const QStringList got = PythonClient::Run(QStringLiteral("for k in range(150):\n"
                                                             "    try:\n"
                                                             "        i = inst()\n"
                                                             "        i.write('SYST:AUTH \"s3cret-token\"')\n"
                                                             "        idn = i.query('*IDN?')\n"
                                                             "        break\n"
                                                             "    except Exception:\n"
                                                             "        time.sleep(0.1)\n"
                                                             "out(idn.split(',')[0])\n"),
                                              port, &ok);
    QVERIFY(ok);
    QCOMPARE(got, QStringList{"KRN"});
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(app.process.processId()));
    QVERIFY(cmdline.open(QIODevice::ReadOnly));
    const QByteArray shown = cmdline.readAll();
    QVERIFY2(!shown.contains("s3cret") && !shown.contains("pw-secret"), shown.constData());
    QVERIFY(shown.contains(QByteArray("--scpi-token\0xxxxxxxxxxxx\0", 26)));
    QVERIFY(shown.contains("mqtt://lab:xxxxxxxxx@127.0.0.1:"));
}

// The web server of the GUI: from --http with its token (blanked in the
// process list), and kept on by its SYS rows with control.
void TestRemoteApp::webServerFromOptionAndSetting()
{
    const quint16 port = FreePort();
    const QString script = QStringLiteral(
        "import urllib.request, json\n"
        "req = urllib.request.Request('http://127.0.0.1:%d/api/session' % PORT,\n"
        "                             headers={'Authorization': 'Bearer web-secret'})\n"
        "for k in range(150):\n"
        "    try:\n"
        "        s = json.load(urllib.request.urlopen(req, timeout=5))\n"
        "        break\n"
        "    except Exception:\n"
        "        time.sleep(0.1)\n"
        "out(s['auth_required'], s['authenticated'], s['control'])\n");
    App first;
    first.start({QStringLiteral("--http"), QString::number(port), QStringLiteral("--http-token"),
                 QStringLiteral("web-secret")});
    bool ok = false;
    QStringList got = PythonClient::Run(script, port, &ok);
    QVERIFY(ok);
    QCOMPARE(got, QStringList{"True True False"});
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(first.process.processId()));
    QVERIFY(cmdline.open(QIODevice::ReadOnly));
    QVERIFY(!cmdline.readAll().contains("web-secret"));
    first.process.terminate();
    QVERIFY(first.ended());

    App second;
    {
        OpenStoreResult opened = OpenStore(second.dir.path(), QLatin1String(DefaultStorePassword));
        QVERIFY(opened.store);
        QVERIFY(WriteSetting(opened.store->sys(), QLatin1String(SettingKey::HttpServer),
                             QStringLiteral("127.0.0.1:%1").arg(port)));
        QVERIFY(WriteSetting(opened.store->sys(), QLatin1String(SettingKey::HttpToken), QStringLiteral("web-secret")));
        QVERIFY(WriteSetting(opened.store->sys(), QLatin1String(SettingKey::HttpControl), QStringLiteral("1")));
    }
    second.start({});
    got = PythonClient::Run(script, port, &ok);
    QVERIFY(ok);
    QCOMPARE(got, QStringList{"True True True"});
}

QTEST_GUILESS_MAIN(TestRemoteApp)
#include "test_remote_app.moc"
