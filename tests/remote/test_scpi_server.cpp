// The command server against bad clients and its safety options, with real
// clients (pyvisa, raw sockets): a 1 MB line, malformed lines, a client that
// never reads, a read-only server, a token, a binding beyond loopback.
#include <QtTest>

#include "python_client.h"
#include "remote_fixture.h"

#include "scpi_server_scripts.h"

class TestScpiServer : public QObject {
    Q_OBJECT
private slots:
    void badInputsLeaveOthersServed();
    void readOnlyServer();
    void tokenFirst();
    void beyondLoopbackNeedsToken();
    void closesWithClientsConnected();
    void lineLimitHalfCloseAndLongLines();
    void slotsForTheOwner();
    void fullTableRefusesNewcomers();
};

void TestScpiServer::badInputsLeaveOthersServed()
{
    RemoteFixture remote;
    QVERIFY(remote.listen());
    bool ok = false;
    const QStringList got = PythonClient::Run(QString::fromUtf8(kLinesHelper) + QString::fromUtf8(kScript1),
                                              remote.port(), &ok);
    QVERIFY(ok);
    const QStringList expected{
        "hog blocked True",
        "ERROR: -223,\"Too much data;line too long\"",
        "KRN,KRN Control,testhost,1.0.0",
        "-223,\"Too much data;line too long\"",
        "1",
        "ERROR: -102,\"Syntax error;unbalanced quotes or parentheses\"",
        "ERROR: -224,\"Illegal parameter value;channels are 0-31 and single\"",
        "ERROR: -113,\"Undefined header;FOO:BAR\"",
        "ERROR: -108,\"Parameter not allowed\"",
        "ERROR: -102,\"Syntax error;invalid character in header\"",
        "-102,\"Syntax error;unterminated string\";-104,\"Data type error;a number expected\";"
        "-224,\"Illegal parameter value;ON or OFF expected\"",
        "1 KRN,KRN Control,testhost,1.0.0",
    };
    QCOMPARE(got, expected);
    QVERIFY(QTest::qWaitFor([&] { return remote.server->clientCount() == 0; }, 5000));
}

void TestScpiServer::readOnlyServer()
{
    RemoteFixture remote;
    QVERIFY(remote.listen(ScpiAccess{true, {}}));
    bool ok = false;
    const QStringList got = PythonClient::Run(QString::fromUtf8(kScript2),
                                              remote.port(), &ok);
    QVERIFY(ok);
    QCOMPARE(got, QStringList{"-203,\"Command protected;the server is read-only\";"
                              "-203,\"Command protected;the server is read-only\";KRN,KRN Control,testhost,1.0.0"});
}

void TestScpiServer::tokenFirst()
{
    RemoteFixture remote;
    QVERIFY(remote.listen(ScpiAccess{false, QStringLiteral("bench-7")}));
    bool ok = false;
    const QStringList got = PythonClient::Run(QString::fromUtf8(kScript3),
                                              remote.port(), &ok);
    QVERIFY(ok);
    const QStringList expected{
        "ERROR: -203,\"Command protected;authenticate first with SYST:AUTH\"",
        "-203,\"Command protected;authenticate first with SYST:AUTH\"",
        "KRN,KRN Control,testhost,1.0.0",
        // Each connection authenticates for itself.
        "ERROR: -203,\"Command protected;authenticate first with SYST:AUTH\"",
    };
    QCOMPARE(got, expected);
}

void TestScpiServer::beyondLoopbackNeedsToken()
{
    RemoteFixture remote;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("only with a token"));
    QVERIFY(!remote.listen({}, QStringLiteral("0.0.0.0:0")));
    RemoteFixture withToken;
    QVERIFY(withToken.listen(ScpiAccess{false, QStringLiteral("t")}, QStringLiteral("0.0.0.0:0")));
}

void TestScpiServer::closesWithClientsConnected()
{
    RemoteFixture remote;
    QVERIFY(remote.listen());
    PythonClient client;
    client.start(QStringLiteral("s = raw()\nout('connected')\nout('closed', s.recv(10) == b'')\n"), remote.port());
    QVERIFY(QTest::qWaitFor([&] { return remote.server->clientCount() == 1; }, 10000));
    remote.server.reset();
    QVERIFY(client.wait());
    QCOMPARE(client.lines(), (QStringList{"connected", "closed True"}));
}

void TestScpiServer::lineLimitHalfCloseAndLongLines()
{
    RemoteFixture remote;
    QVERIFY(remote.listen());
    bool ok = false;
    const QStringList got =
        PythonClient::Run(QString::fromUtf8(kLinesHelper) + QString::fromUtf8(kScriptLines), remote.port(), &ok);
    QVERIFY(ok);
    const QStringList expected{
        "1",
        "ERROR: -223,\"Too much data;line too long\"",
        "-223,\"Too much data;line too long\"",
        "KRN,KRN Control,testhost,1.0.0|-113,\"Undefined header;FOO\"|1|",
        "3600 {'9.91E37,9.91E37'}",
    };
    QCOMPARE(got, expected);
}

namespace {
QStringList g_logged;
void KeepLog(QtMsgType, const QMessageLogContext&, const QString& message)
{
    g_logged.append(message);
}
} // namespace

void TestScpiServer::slotsForTheOwner()
{
    RemoteFixture remote;
    remote.authTimeoutMs = 2000;
    remote.authFailDelayMs = 300;
    QVERIFY(remote.listen(ScpiAccess{false, QStringLiteral("t0k")}));
    g_logged.clear();
    const QtMessageHandler before = qInstallMessageHandler(KeepLog);
    bool ok = false;
    const QStringList got =
        PythonClient::Run(QString::fromUtf8(kLinesHelper) + QString::fromUtf8(kScriptSlots), remote.port(), &ok);
    qInstallMessageHandler(before);
    QVERIFY(ok);
    const QStringList expected{
        "owner 1",
        "oldest closed True",
        "others closed True",
        "owner KRN,KRN Control,testhost,1.0.0",
        "ERROR: -203,\"Command protected;wrong token\"",
        "ERROR: -203,\"Command protected;wrong token\"",
        "ERROR: -203,\"Command protected;wrong token\"",
        "slowed True",
        "guesser closed True",
    };
    QCOMPARE(got, expected);
    // Each wrong token is logged with its peer, never with what was sent.
    QCOMPARE(g_logged.filter(QRegularExpression("wrong token from 127\\.0\\.0\\.1:\\d+ \\([123] of 3\\)")).size(), 3);
    QCOMPARE(g_logged.filter(QStringLiteral("closed after 3 wrong tokens")).size(), 1);
    QVERIFY(g_logged.filter(QStringLiteral("guess")).isEmpty());
    QVERIFY(QTest::qWaitFor([&] { return remote.server->clientCount() == 0; }, 5000));
}

void TestScpiServer::fullTableRefusesNewcomers()
{
    RemoteFixture remote;
    QVERIFY(remote.listen());
    bool ok = false;
    const QStringList got =
        PythonClient::Run(QString::fromUtf8(kLinesHelper) + QString::fromUtf8(kScriptFullTable), remote.port(), &ok);
    QVERIFY(ok);
    QCOMPARE(got, (QStringList{"refused True", "again 1"}));
}

QTEST_GUILESS_MAIN(TestScpiServer)
#include "test_scpi_server.moc"
