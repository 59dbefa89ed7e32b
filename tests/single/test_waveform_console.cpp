// The waveform tab hosted in the single-supply console against the
// in-process simulated supply: a run started from the tab locks the preset
// recall, range, link and limit controls and the step program, and "Stop"
// gives them back.
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "console_fixture.h"
#include "sim/sim_udp_supply.h"
#include "single/steps/step_tab.h"
#include "single/waveform/waveform_tab.h"

class TestWaveformConsole : public QObject {
    Q_OBJECT
private slots:
    void runLocksTheConsole();
};

void TestWaveformConsole::runLocksTheConsole()
{
    SimUdpSupply supply;
    QVERIFY(supply.listen());
    ConsoleFixture f;
    QVERIFY(f.openStore(supply.port()));
    QVERIFY(f.startAndIdentify());
    QTRY_VERIFY_WITH_TIMEOUT(f.console->connected(), 5000);
    MainFrm* c = f.console;
    auto* runStop = c->findChild<QPushButton*>(QStringLiteral("CmdRunStopSWT"));
    QVERIFY(runStop);
    QVERIFY(c->waveform->isVisibleTo(c));
    const QList<QWidget*> locked = {c->ui.Command3, c->ui.Command1, c->ui.CmdSetPS_IP, c->ui.CmdSetUL,
                                    c->ui.OptionABC[0], c->ui.OptionABC[2], c->ui.CmdRunStop};

    QTest::mouseClick(runStop, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(runStop->text(), QStringLiteral("Stop"), 6000);
    QVERIFY(supply.model().running());
    for (QWidget* w : locked)
        QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));

    QTest::mouseClick(runStop, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(runStop->text(), QStringLiteral("Run"), 4000);
    QVERIFY(!supply.model().running());
    QCOMPARE(supply.received().filter(QStringLiteral("STOP")), QStringList{QStringLiteral("STOP01")});
    for (QWidget* w : QList<QWidget*>{c->ui.Command3, c->ui.Command1, c->ui.CmdSetPS_IP, c->ui.CmdSetUL,
                                      c->ui.OptionABC[1]})
        QVERIFY2(w->isEnabled(), qPrintable(w->objectName()));

    // A step program locks the tab's buttons in turn.
    emit c->stepProgramRunning(true);
    QVERIFY(!runStop->isEnabled());
    emit c->stepProgramRunning(false);
    QVERIFY(runStop->isEnabled());
}

QTEST_MAIN(TestWaveformConsole)
#include "test_waveform_console.moc"
