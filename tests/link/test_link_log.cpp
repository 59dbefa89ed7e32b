#include "link/closing_signal.h"
#include "link/link_log.h"
#include "link/multi_link.h"
#include "link/single_link.h"
#include "sim/sim_serial_supply.h"
#include "sim/sim_udp_supply.h"
#include "tests/link/multi_link_fixture.h"

#include <QCoro/QCoroTask>
#include <QtTest>

namespace {

// Collects what the link logs while it lives.
struct LogCapture {
    static inline QStringList lines;
    QtMessageHandler previous;

    LogCapture()
    {
        lines.clear();
        previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &context, const QString &message) {
            if (QLatin1String(context.category) == QLatin1String("krn.link"))
                lines << message;
        });
    }
    ~LogCapture() { qInstallMessageHandler(previous); }
    QString all() const { return lines.join(u'\n'); }
};

} // namespace

class TestLinkLog : public QObject {
    Q_OBJECT
private slots:
    void offByDefault();
    void udpExchangeAndDroppedDatagram();
    void serialExchange();
    void escapesControlCharacters();
    void cleanup() { QLoggingCategory::setFilterRules(QString()); }
};

void TestLinkLog::offByDefault()
{
    if (qEnvironmentVariableIsSet("QT_LOGGING_RULES") || qEnvironmentVariableIsSet("QT_LOGGING_CONF"))
        QSKIP("logging rules are set from outside");
    QVERIFY(!krnLink().isDebugEnabled());
    QVERIFY(!krnLink().isInfoEnabled());
    QLoggingCategory::setFilterRules(QStringLiteral("krn.link.debug=true"));
    QVERIFY(krnLink().isDebugEnabled());
}

void TestLinkLog::udpExchangeAndDroppedDatagram()
{
    QLoggingCategory::setFilterRules(QStringLiteral("krn.link.debug=true"));
    MultiLinkFixture f;
    QVERIFY(f.listening);
    MultiLink &link = f.link;
    SimUdpSupply &supply = f.supply;
    LogCapture log;
    QCOMPARE(QCoro::waitFor(link.MultiSendCommand(QStringLiteral("GETD"), QString(), 13, 2.0f)).size(), 13);
    const QString target = QStringLiteral("127.0.0.1:%1").arg(supply.port());
    QVERIFY2(log.all().contains(QStringLiteral("udp send \"GETD\" to ") + target), qPrintable(log.all()));
    QVERIFY2(log.all().contains(QRegularExpression(R"(udp "GETD" reply "\d{9}\\rOK\\r" after \d+ ms)")),
             qPrintable(log.all()));

    supply.faults().otherPort = true;
    QCOMPARE(QCoro::waitFor(link.MultiSendCommand(QStringLiteral("GETD"), QString(), 13, 0.3f)), QString());
    QVERIFY2(log.all().contains(QStringLiteral("udp dropped 13 bytes from 127.0.0.1:%1").arg(supply.otherPort())),
             qPrintable(log.all()));
    QVERIFY2(log.all().contains(QRegularExpression(R"(udp "GETD" reply "" after \d+ ms \(timed out\))")),
             qPrintable(log.all()));

    link.setRemote(QStringLiteral("127.0.1"), supply.port());
    QCoro::waitFor(link.MultiSendCommand(QStringLiteral("GETD"), QString(), 13, 0.0f));
    QVERIFY2(log.all().contains(QStringLiteral("udp not sent, no remote address: \"GETD\" aimed at \"127.0.1\"")),
             qPrintable(log.all()));
}

void TestLinkLog::serialExchange()
{
    QLoggingCategory::setFilterRules(QStringLiteral("krn.link.debug=true"));
    SimSerialSupply supply;
    QVERIFY(supply.open());
    ClosingSignal closing;
    SingleLink link(&closing);
    link.LinkMode = 0;
    link.Connected = true;
    link.Comm1().setDevicePath(supply.slavePath());
    LogCapture log;
    QVERIFY(QCoro::waitFor(link.SendCommand(QStringLiteral("SOUT"), QStringLiteral("1"), 3, 0.2f)).contains("OK"));
    QVERIFY2(log.all().contains(QStringLiteral("serial send \"SOUT1\" to ") + supply.slavePath()), qPrintable(log.all()));
    QVERIFY2(log.all().contains(QRegularExpression(R"(serial reply "OK\\r" from \S+ after \d+ ms)")),
             qPrintable(log.all()));

    link.Comm1().setDevicePath(supply.slavePath() + QStringLiteral("-missing"));
    QCoro::waitFor(link.SendCommand(QStringLiteral("GETD"), QString(), 13, 0.2f));
    QVERIFY2(log.all().contains(QStringLiteral("serial open ") + supply.slavePath() + QStringLiteral("-missing failed:")),
             qPrintable(log.all()));
}

void TestLinkLog::escapesControlCharacters()
{
    QCOMPARE(LinkLogText(QStringLiteral("12\rOK\r\n")), QStringLiteral("\"12\\rOK\\r\\n\""));
    QCOMPARE(LinkLogText(QString(QChar(5)) + "\"\\"), QStringLiteral("\"\\x05\\\"\\\\\""));
}

QTEST_GUILESS_MAIN(TestLinkLog)
#include "test_link_log.moc"
