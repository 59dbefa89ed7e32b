// The session's busy report, on a QCoreApplication: a preset recall marks
// the session busy for the whole exchange and clears it at the end, and a
// session abandoned mid-sequence still clears it when the sequence ends.
#include <QSignalSpy>
#include <QTest>

#include "tests/single/session_fixture.h"

class TestSessionBusy : public QObject {
    Q_OBJECT
private slots:
    void presetRecallIsBusyThenIdle();
};

void TestSessionBusy::presetRecallIsBusyThenIdle()
{
    SessionOnSim sim;
    QVERIFY(sim.openSession());
    SessionPtr session = sim.session;
    session->TimerGETD().stop();
    QSignalSpy busy(session.get(), &SupplySession::busyChanged);
    QSignalSpy read(session.get(), &SupplySession::presetRead);

    session->launch(session->RecallPreset(1));
    QTRY_COMPARE_WITH_TIMEOUT(busy.count(), 1, 5000);
    QCOMPARE(busy.at(0).at(0).toBool(), true);
    QTRY_COMPARE_WITH_TIMEOUT(session->runningTasks(), 0, 10000);
    QCOMPARE(read.count(), 3);
    QCOMPARE(busy.count(), 2);
    QCOMPARE(busy.at(1).at(0).toBool(), false);

    // Abandoned while busy: the sequence ends at once and still says so.
    busy.clear();
    session->launch(session->RecallPreset(2));
    QTRY_COMPARE_WITH_TIMEOUT(busy.count(), 1, 5000);
    session->abandon();
    QTRY_COMPARE_WITH_TIMEOUT(session->runningTasks(), 0, 5000);
    QCOMPARE(busy.count(), 2);
    QCOMPARE(busy.at(1).at(0).toBool(), false);
}

QTEST_GUILESS_MAIN(TestSessionBusy)
#include "test_session_busy.moc"
