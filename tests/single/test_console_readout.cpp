// The poll and the LCD panel of the single-supply console against the
// simulated supply: the drawn rows, the regulation label, the two-tick
// tolerance of failed polls; and live sampling into the data log.
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

#include "ui/prompter.h"
#include "tests/named_control.h"
#include "tests/single/console_fixture.h"

namespace {

// Waits for the next finished poll tick.
bool nextTick(MainFrm* c, int timeoutMs = 5000)
{
    int ticks = 0;
    auto connection = QObject::connect(c, &MainFrm::tickDone, c, [&ticks] { ++ticks; });
    const bool ok = QTest::qWaitFor([&] { return ticks > 0; }, timeoutMs);
    QObject::disconnect(connection);
    return ok;
}

// Lets the next poll tick fail: both of its "GETD" exchanges go unanswered.
// Returns when that tick has finished.
bool failOneTick(MainFrm* c, ReplyDropper& dropper)
{
    dropper.drop(QStringLiteral("GETD"), 2);
    if (!QTest::qWaitFor([&] { return dropper.pending() == 0; }, 3000))
        return false;
    return nextTick(c);
}

} // namespace

class TestConsoleReadout : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { Prompter::install(nullptr); }
    void rowsOfAReading_data();
    void rowsOfAReading();
    void regulationLabel_data();
    void regulationLabel();
    void failedPollsNeedTwoTicks();
    void logSamplesAtTheChosenInterval();
    void tickWhileNotConnectedRecordsNothing();
};

void TestConsoleReadout::rowsOfAReading_data()
{
    QTest::addColumn<float>("volts");
    QTest::addColumn<float>("amps");
    QTest::addColumn<double>("ohms");
    QTest::addColumn<QString>("voltageText");
    QTest::addColumn<QString>("currentText");
    QTest::addColumn<QStringList>("rows");
    // 15.22756 W is cut to 15.22 and drawn with three decimals.
    QTest::newRow("12.34 V 1.234 A") << 12.34f << 2.0f << 10.0 << "12.34" << "1.234"
                                     << QStringList{"12.34", "1.234", "15.220"};
    // A whole power is drawn in four digits.
    QTest::newRow("5.00 V 2.000 A") << 5.0f << 2.0f << 2.5 << "5.00" << "2.000"
                                    << QStringList{" 5.00", "2.000", "0010"};
    // Current-limited: the load gets 1 A at 2 V.
    QTest::newRow("constant current") << 5.0f << 1.0f << 2.0 << "2.00" << "1.000"
                                      << QStringList{" 2.00", "1.000", "0002"};
}

void TestConsoleReadout::rowsOfAReading()
{
    QFETCH(float, volts);
    QFETCH(float, amps);
    QFETCH(double, ohms);
    QFETCH(QString, voltageText);
    QFETCH(QString, currentText);
    QFETCH(QStringList, rows);
    SimUdpSupply supply;
    QVERIFY(supply.listen());
    supply.model().setPresetVolts(0, volts);
    supply.model().setPresetAmps(0, amps);
    supply.model().setLoadOhms(ohms);
    ConsoleFixture f;
    QVERIFY(f.openStore(supply.port()));
    QVERIFY(f.startAndIdentify());
    MainFrm* c = f.console;
    QVERIFY(c->connected());
    QTRY_VERIFY_WITH_TIMEOUT(!c->findChild<LcdPanel*>()->isHidden(), 5000);
    QCOMPARE(ReadoutVoltageText(c->session().readout()), voltageText);
    QCOMPARE(ReadoutCurrentText(c->session().readout()), currentText);
    const auto& drawn = c->findChild<LcdPanel*>()->PD()->Rows();
    QCOMPARE((QStringList{drawn[0], drawn[1], drawn[2]}), rows);
    QVERIFY(!c->findChild<LcdPanel*>()->PD()->Strokes().isEmpty());
    QVERIFY(f.closeConsole());
}

void TestConsoleReadout::regulationLabel_data()
{
    QTest::addColumn<char>("digit");
    QTest::addColumn<int>("label");
    QTest::newRow("0") << '0' << 0;
    QTest::newRow("1") << '1' << 1;
    QTest::newRow("2") << '2' << 0;
    QTest::newRow("3") << '3' << 1;
}

void TestConsoleReadout::regulationLabel()
{
    QFETCH(char, digit);
    QFETCH(int, label);
    RewritingUdpSupply supply;
    QVERIFY(supply.listen());
    // The regulation digit is the ninth data character of "GETD".
    supply.rewrite = [digit](const QString& line, const QByteArray& reply) {
        QByteArray out = reply;
        if (line.startsWith(QLatin1String("GETD")) && out.size() == 13)
            out[8] = digit;
        return out;
    };
    ConsoleFixture f;
    QVERIFY(f.openStore(supply.port()));
    QVERIFY(f.startAndIdentify());
    MainFrm* c = f.console;
    QVERIFY(c->connected());
    QTRY_VERIFY_WITH_TIMEOUT(!c->findChild<LcdPanel*>()->isHidden(), 5000);
    QVERIFY(nextTick(c));
    QCOMPARE(c->findChild<LcdPanel*>()->LcdMd(label)->isVisible(), true);
    QCOMPARE(c->findChild<LcdPanel*>()->LcdMd(1 - label)->isVisible(), false);
    QCOMPARE(c->findChild<LcdPanel*>()->LcdMd(1)->text(), QStringLiteral("I - const"));
    QCOMPARE(c->session().readout().constantVoltage(), label == 0);
    QVERIFY(f.closeConsole());
}

void TestConsoleReadout::failedPollsNeedTwoTicks()
{
    SimUdpSupply supply;
    QVERIFY(supply.listen());
    supply.model().setPresetVolts(0, 12.34f);
    supply.model().setPresetAmps(0, 2.0f);
    supply.model().setLoadOhms(10.0);
    ReplyDropper dropper(supply);
    ConsoleFixture f;
    QVERIFY(f.openStore(supply.port()));
    QVERIFY(f.startAndIdentify());
    MainFrm* c = f.console;
    QVERIFY(c->connected());
    QTRY_VERIFY_WITH_TIMEOUT(!c->findChild<LcdPanel*>()->isHidden(), 5000);
    // Sampling is held so the newest log sample is what this test puts there.
    c->model().dataLogger().stopSampling();
    c->model().dataLogger().data().LiveLog[0] = LogSample{12.34f, 1.234f};
    // The logger tells the session so when it takes a sample.
    c->session().setNewestSampleMissing(false);
    QVERIFY(nextTick(c));
    const bool light = !c->findChild<LcdPanel*>()->lightLit();
    const auto rows = c->findChild<LcdPanel*>()->PD()->Rows();

    // One failed tick between valid ones: nothing changes on screen.
    QVERIFY(failOneTick(c, dropper));
    QCOMPARE(ReadoutVoltageText(c->session().readout()), QStringLiteral("12.34"));
    QCOMPARE(ReadoutCurrentText(c->session().readout()), QStringLiteral("1.234"));
    QCOMPARE(!c->findChild<LcdPanel*>()->lightLit(), light);
    QCOMPARE(c->findChild<LcdPanel*>()->PD()->Rows(), rows);
    QVERIFY(!c->findChild<LcdPanel*>()->isHidden());
    QVERIFY(nextTick(c));
    QCOMPARE(ReadoutVoltageText(c->session().readout()), QStringLiteral("12.34"));

    // Two in a row: the texts become "-1" and the light goes out; the panel
    // stays while the newest sample holds a reading.
    QVERIFY(failOneTick(c, dropper));
    QVERIFY(failOneTick(c, dropper));
    QCOMPARE(ReadoutVoltageText(c->session().readout()), QStringLiteral("-1"));
    QCOMPARE(ReadoutCurrentText(c->session().readout()), QStringLiteral("-1"));
    QVERIFY(!c->findChild<LcdPanel*>()->lightLit());
    QVERIFY(!c->findChild<LcdPanel*>()->isHidden());
    // A further failed tick with no reading in the log hides the panel.
    c->model().dataLogger().data().LiveLog[0] = LogSample{-1.0f, -1.0f};
    // The logger tells the session so when it takes a sample.
    c->session().setNewestSampleMissing(true);
    QVERIFY(failOneTick(c, dropper));
    QVERIFY(c->findChild<LcdPanel*>()->isHidden());
    // The poll never disconnects by itself; the next answer shows the panel.
    QVERIFY(c->connected());
    QTRY_VERIFY_WITH_TIMEOUT(!c->findChild<LcdPanel*>()->isHidden(), 5000);
    QCOMPARE(ReadoutVoltageText(c->session().readout()), QStringLiteral("12.34"));
    QVERIFY(f.closeConsole());
}

void TestConsoleReadout::logSamplesAtTheChosenInterval()
{
    SimUdpSupply supply;
    QVERIFY(supply.listen());
    supply.model().setPresetVolts(0, 12.34f);
    supply.model().setPresetAmps(0, 2.0f);
    supply.model().setLoadOhms(10.0);
    ConsoleFixture f;
    QVERIFY(f.openStore(supply.port()));
    QVERIFY(f.startAndIdentify());
    MainFrm* c = f.console;
    QVERIFY(c->connected());
    QTRY_VERIFY_WITH_TIMEOUT(!c->findChild<LcdPanel*>()->isHidden(), 5000);
    auto* prompter = new ScriptedPrompter;
    Prompter::install(std::unique_ptr<Prompter>(prompter));

    NamedControl<QTabWidget>(c, QStringLiteral("Tab1"))->setCurrentIndex(3);
    QVERIFY(c->findChild<DataLogTab*>()->tabShown());
    c->findChild<DataLogTab*>()->findChild<QComboBox*>(QStringLiteral("CboAS"))->setCurrentIndex(c->findChild<DataLogTab*>()->findChild<QComboBox*>(QStringLiteral("CboAS"))->findText(QStringLiteral("0.5S")));
    QTest::mouseClick(c->findChild<DataLogTab*>()->findChild<QPushButton*>(QStringLiteral("Command4")), Qt::LeftButton);
    QCOMPARE(prompter->asked().size(), 1);
    QCOMPARE(prompter->asked()[0].kind, QStringLiteral("question"));
    QCOMPARE(c->model().dataLogger().data().SamplingInterval, 0.5f);
    QCOMPARE(NamedControl<QLabel>(c, QStringLiteral("StatusBar1Panel(6)"))->text(), QStringLiteral("Now Sampling : 0.5S"));
    QCOMPARE(c->model().dataLogger().data().LiveLog.dataCount(), 0);

    // Four samples take at least 1.5 s at 0.5 s (the first comes one
    // interval after the change, less the catch-up of a late timer).
    QElapsedTimer took;
    took.start();
    QTRY_VERIFY_WITH_TIMEOUT(c->model().dataLogger().data().LiveLog.dataCount() >= 4, 5000);
    QVERIFY2(took.elapsed() >= 1200, qPrintable(QString::number(took.elapsed())));
    const LogBuffer& log = c->model().dataLogger().data().LiveLog;
    for (int i = 0; i < log.dataCount(); ++i) {
        QCOMPARE(log[i].voltage, 12.34f);
        QCOMPARE(log[i].current, 1.234f);
    }
    QVERIFY(f.closeConsole());
}

void TestConsoleReadout::tickWhileNotConnectedRecordsNothing()
{
    SimUdpSupply supply;
    QVERIFY(supply.listen());
    supply.faults().silent = true;
    ConsoleFixture f;
    QVERIFY(f.openStore(supply.port()));
    QVERIFY(f.startAndIdentify());
    MainFrm* c = f.console;
    QVERIFY(!c->connected());
    DataLogger* log = &c->model().dataLogger();
    // The identification restarted sampling even without a supply.
    QVERIFY(log->samplingTimer()->isActive());
    const int period = log->samplingTimer()->interval();
    const int count = log->data().LiveLog.dataCount();
    const LogSample newest = log->data().LiveLog[0];
    log->TimerPVC_Timer();
    QCOMPARE(log->data().LiveLog.dataCount(), count);
    QCOMPARE(log->data().LiveLog[0].voltage, newest.voltage);
    QCOMPARE(log->samplingTimer()->interval(), period);
    QVERIFY(f.closeConsole());
}

QTEST_MAIN(TestConsoleReadout)
#include "test_console_readout.moc"
