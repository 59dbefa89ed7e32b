#include "link/closing_signal.h"
#include "link/link_log.h"
#include "link/multi_link.h"
#include "link/single_link.h"
#include "sim/sim_serial_supply.h"
#include "sim/sim_udp_supply.h"
#include "tests/link/multi_link_fixture.h"

#include <QCoro/QCoroTask>
#include <QUdpSocket>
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

// The single console's link on a simulated supply's pseudo-terminal, with
// the link log on.
struct SerialOnSupply {
    SimSerialSupply supply;
    ClosingSignal closing;
    SingleLink link{&closing};
    bool opened = false;

    SerialOnSupply()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("krn.link.debug=true"));
        opened = supply.open();
        link.setLinkMode(0);
        link.setConnected(true);
        link.serial().setDevicePath(supply.slavePath());
    }
};

} // namespace

class TestLinkLog : public QObject {
    Q_OBJECT
private slots:
    void offByDefault();
    void udpExchangeAndDroppedDatagram();
    void serialExchange();
    void floodOfForeignDatagramsIsSummarised();
    void serialDeviceGoneIsReportedOnce();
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
    SerialOnSupply f;
    QVERIFY(f.opened);
    SimSerialSupply &supply = f.supply;
    SingleLink &link = f.link;
    LogCapture log;
    QVERIFY(QCoro::waitFor(link.SendCommand(QStringLiteral("SOUT"), QStringLiteral("1"), 3, 0.2f)).contains("OK"));
    QVERIFY2(log.all().contains(QStringLiteral("serial send \"SOUT1\" to ") + supply.slavePath()), qPrintable(log.all()));
    QVERIFY2(log.all().contains(QRegularExpression(R"(serial reply "OK\\r" from \S+ after \d+ ms)")),
             qPrintable(log.all()));

    link.serial().setDevicePath(supply.slavePath() + QStringLiteral("-missing"));
    QCoro::waitFor(link.SendCommand(QStringLiteral("GETD"), QString(), 13, 0.2f));
    QVERIFY2(log.all().contains(QStringLiteral("serial open ") + supply.slavePath() + QStringLiteral("-missing failed:")),
             qPrintable(log.all()));
}

namespace {

QCoro::Task<int> ExchangeFor(MultiLink *link, int ms)
{
    QElapsedTimer clock;
    clock.start();
    int answered = 0;
    while (clock.elapsed() < ms) {
        link->replies().clear();
        if ((co_await link->MultiSendCommand(QStringLiteral("GETD"), QString(), 13, 2.0f)).size() == 13)
            ++answered;
    }
    co_return answered;
}

} // namespace

// A flood from another sender while the log is on: one line for the first
// datagram, then one summary a second, which together count every datagram.
void TestLinkLog::floodOfForeignDatagramsIsSummarised()
{
    QLoggingCategory::setFilterRules(QStringLiteral("krn.link.debug=true"));
    LogCapture log;
    int dropped = 0;
    {
        MultiLinkFixture f;
        QVERIFY(f.listening);
        QCOMPARE(QCoro::waitFor(f.link.MultiSendCommand(QStringLiteral("GETD"), QString(), 13, 2.0f)).size(), 13);
        const quint16 linkPort = f.link.udp().boundPort();
        QUdpSocket flood;
        QVERIFY(flood.bind(QHostAddress::LocalHost, 0));
        QTimer burst;
        QObject::connect(&burst, &QTimer::timeout, &flood, [&] {
            for (int i = 0; i < 100; ++i)
                flood.writeDatagram("123456789\rOK\r", QHostAddress::LocalHost, linkPort);
        });
        burst.start(1);
        const int answered = QCoro::waitFor(ExchangeFor(&f.link, 2500));
        burst.stop();
        QTest::qWait(50);
        QVERIFY(answered > 0);
        dropped = f.link.udp().droppedDatagrams();
    } // the link's end logs what is still counted
    QVERIFY2(dropped > 1000, qPrintable(QString::number(dropped)));
    const QStringList lines = log.lines.filter(QStringLiteral("udp dropped"));
    QVERIFY2(lines.size() >= 2 && lines.size() <= 5, qPrintable(lines.join(u'\n').left(2000)));
    int counted = 0;
    static const QRegularExpression more(QStringLiteral(R"(^udp dropped (\d+) more datagrams, \d+ bytes, in \d+ ms; the last 13 bytes from 127\.0\.0\.1:\d+ )"));
    for (const QString &line : lines) {
        const QRegularExpressionMatch m = more.match(line);
        counted += m.hasMatch() ? m.captured(1).toInt() : 1;
    }
    QCOMPARE(counted, dropped);
}

// A serial device that goes away while open (the supply's end of the
// terminal closes): the port reports it once and is closed, instead of
// reporting it on every turn of the event loop.
void TestLinkLog::serialDeviceGoneIsReportedOnce()
{
    SerialOnSupply f;
    QVERIFY(f.opened);
    SimSerialSupply &supply = f.supply;
    SingleLink &link = f.link;
    supply.faults().delayMs = 400;
    LogCapture log;
    QTimer::singleShot(30, &supply, [&supply] { supply.close(); });
    QCOMPARE(QCoro::waitFor(link.SendCommand(QStringLiteral("GETD"), QString(), 13, 0.2f)), QString());
    const QStringList errors = log.lines.filter(QStringLiteral(" error:"));
    QVERIFY2(errors.size() == 1, qPrintable(QString::number(errors.size()) + u' ' + errors.value(0)));
    QVERIFY(!link.serial().isOpen());
}

void TestLinkLog::escapesControlCharacters()
{
    QCOMPARE(LinkLogText(QStringLiteral("12\rOK\r\n")), QStringLiteral("\"12\\rOK\\r\\n\""));
    QCOMPARE(LinkLogText(QString(QChar(5)) + "\"\\"), QStringLiteral("\"\\x05\\\"\\\\\""));
}

QTEST_GUILESS_MAIN(TestLinkLog)
#include "test_link_log.moc"
