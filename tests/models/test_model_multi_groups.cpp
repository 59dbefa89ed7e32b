// The multi-supply bench's group logs without a window: the selection
// around an action, saving to the store (and to an .xls file), and a log
// opened into the displayed log while the live slots stay as they were.
#include <QFile>

#include "multi/session/group_log_workflow.h"
#include "tests/models/multi_session_fixture.h"

namespace {

SlotSelection Picks(std::initializer_list<int> chosen)
{
    SlotSelection picks{};
    for (int i : chosen)
        picks[size_t(i)] = true;
    return picks;
}

// Runs an action through the selection as the console does: begun, the
// operator's choice, the selection closed; true once the action is due.
bool Choose(GroupLogWorkflow& logs, int action, const QString& name, const SlotSelection& picks)
{
    QSignalSpy due(&logs, &GroupLogWorkflow::actionDue);
    if (!logs.begin(action))
        return false;
    logs.choose(name, picks);
    logs.dialogClosed();
    return (due.count() > 0 || due.wait(3000)) && due[0][0].toInt() == action && due[0][1].toBool();
}

} // namespace

class TestModelMultiGroups : public QObject {
    Q_OBJECT
private slots:
    void savedLogOpensApartFromTheLiveSlots_data();
    void savedLogOpensApartFromTheLiveSlots();
    void selectionClosedWithoutChoice_data();
    void selectionClosedWithoutChoice();
    void missingLogIsReported();
};

void TestModelMultiGroups::savedLogOpensApartFromTheLiveSlots_data()
{
    QTest::addColumn<int>("source");
    QTest::newRow("stored table") << int(LogSource::Table);
    QTest::newRow("xls file") << int(LogSource::File);
}

void TestModelMultiGroups::savedLogOpensApartFromTheLiveSlots()
{
    QFETCH(int, source);
    const bool table = LogSource(source) == LogSource::Table;
    MultiSessionFixture f;
    QVERIFY(f.start(3));
    QVERIFY(f.pass());
    QVERIFY(f.pass());
    GroupLogWorkflow logs(f.session, f.store->db());
    const QString path = f.dir.filePath(QStringLiteral("bench.xls"));

    // Saved while polling is stopped; polling comes back afterwards.
    QVERIFY(Choose(logs, table ? GroupSave : GroupExport, QStringLiteral("Shift1"), Picks({0, 2})));
    QVERIFY(!f.session->pollingOn());
    if (table) {
        QVERIFY(logs.save(logs.tableName()));
        QCOMPARE(logs.logNames(), QStringList{QStringLiteral("Shift1")});
    } else {
        QString reason;
        QVERIFY2(logs.exportXls(path, &reason), qPrintable(reason));
    }
    logs.restorePolling();
    QVERIFY(f.session->pollingOn());

    // Another pass: the live slots move on from what was saved.
    f.supplies[0]->model().setPresetVolts(0, 9.0f);
    QVERIFY(f.pass());
    const QList<int> liveCounts = {f.session->slot(0).Samples.dataCount(), f.session->slot(1).Samples.dataCount()};
    QCOMPARE(liveCounts, (QList<int>{3, 3}));

    if (table) {
        QCOMPARE(QCoro::waitFor(logs.openStored(QStringLiteral("Shift1"))), std::optional<QString>());
    } else {
        const std::optional<GroupLog> log = GroupLogWorkflow::readXlsFile(path);
        QVERIFY(log);
        QCoro::waitFor(logs.showFile(*log));
    }
    QCOMPARE(int(logs.showing()), source);
    QVERIFY(!f.session->pollingOn());
    // Shown: the saved slots with the saved samples.
    QVERIFY(logs.shownSlot(0).Visible && !logs.shownSlot(1).Visible && logs.shownSlot(2).Visible);
    QCOMPARE(logs.shownSlot(0).Samples.dataCount(), 2);
    QCOMPARE(logs.shownSlot(0).Samples[0].voltage, MultiSupplies::spreadVolts(0));
    QCOMPARE(logs.shownVisibleCount(), 2);
    // Live: untouched, and nothing polled meanwhile.
    f.wire.clear();
    QTest::qWait(300);
    QVERIFY(f.wire.isEmpty());
    for (int k = 0; k < 3; ++k)
        QVERIFY(f.session->slot(k).Connect && f.session->slot(k).Visible);
    QCOMPARE(f.session->slot(0).Samples.dataCount(), 3);
    QCOMPARE(f.session->slot(0).Samples[0].voltage, 9.0f);
    QCOMPARE(f.session->slot(1).Samples.dataCount(), 3);

    // Back to live: the roster identified again and a pass at once.
    QSignalSpy shownLive(&logs, &GroupLogWorkflow::liveShown);
    QSignalSpy done(f.session.get(), &MultiSession::passDone);
    QVERIFY(QCoro::waitFor(logs.backToLive(4)));
    QCOMPARE(shownLive.size(), 1);
    QCOMPARE(logs.showing(), LogSource::Live);
    QCOMPARE(&logs.shownSlot(0), &f.session->slot(0));
    QCOMPARE(f.session->samplePeriod(), 4);
    QVERIFY(done.count() > 0 || done.wait(15000));
    QCOMPARE(f.session->slot(0).Samples[0].voltage, 9.0f);
    QCOMPARE(f.linesStarting(QStringLiteral("GALL")).size(), 3);
    QCOMPARE(f.linesStarting(QStringLiteral("GETD")).size(), 3);
}

void TestModelMultiGroups::selectionClosedWithoutChoice_data()
{
    QTest::addColumn<bool>("pollingBefore");
    QTest::newRow("polling on") << true;
    QTest::newRow("polling off") << false;
}

void TestModelMultiGroups::selectionClosedWithoutChoice()
{
    QFETCH(bool, pollingBefore);
    MultiSessionFixture f;
    QVERIFY(f.start(2));
    if (!pollingBefore)
        QCoro::waitFor(f.session->StopPolling());
    GroupLogWorkflow logs(f.session, f.store->db());
    QSignalSpy due(&logs, &GroupLogWorkflow::actionDue);
    QVERIFY(logs.begin(GroupPrint));
    QVERIFY(!f.session->pollingOn());
    QVERIFY(logs.actionWaiting());
    // One action at a time.
    QVERIFY(!logs.begin(GroupSave));
    QCOMPARE(logs.pendingAction(), int(GroupPrint));

    logs.dialogClosed();
    QCOMPARE(f.session->pollingOn(), pollingBefore);
    QCOMPARE(logs.pendingAction(), 0);
    QVERIFY(!logs.actionWaiting());
    QTest::qWait(300);
    QCOMPARE(due.size(), 0);
    // The next action may begin.
    QVERIFY(logs.begin(GroupSave));
}

void TestModelMultiGroups::missingLogIsReported()
{
    MultiSessionFixture f;
    QVERIFY(f.start(1));
    GroupLogWorkflow logs(f.session, f.store->db());
    const std::optional<QString> error = QCoro::waitFor(logs.openStored(QStringLiteral("Nowhere")));
    QVERIFY(error && !error->isEmpty());
    QCOMPARE(logs.showing(), LogSource::Live);
    QVERIFY(!logs.logExists(QStringLiteral("Nowhere")));
    // Already live: nothing to go back to, nothing sent.
    f.wire.clear();
    QVERIFY(!QCoro::waitFor(logs.backToLive(4)));
    QVERIFY(f.wire.isEmpty());

    QFile other(f.dir.filePath(QStringLiteral("other.xls")));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write("KRN_LOG\r\n");
    other.close();
    QVERIFY(!GroupLogWorkflow::readXlsFile(other.fileName()));
}

QTEST_GUILESS_MAIN(TestModelMultiGroups)
#include "test_model_multi_groups.moc"
