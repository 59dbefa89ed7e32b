// The multi-supply console's group logs through its real widgets: the
// selection dialog and the action run once it closes, save / list / open / delete in the store,
// .xls export and import, and live polling stopped while a log is shown.
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "multi/connect_panel.h"
#include "multi/session/group_log_readers.h"
#include "multi/outputfrm.h"
#include "multi_fixture.h"

namespace {

QString panel(MultiFrm* f, int i)
{
    return f->findChild<QLabel*>(QStringLiteral("StatusBar1Panel(%1)").arg(i))->text();
}

// Picks the dialog's rows and confirms; waits until the action has run.
bool confirmDialog(MultiFrm* console, QList<int> rows, const QString& name = {})
{
    OutPutFrm* d = console->groupDialog();
    if (!d)
        return false;
    for (int r : rows)
        d->FGrid_Click(r, 3);
    if (!name.isEmpty())
        d->findChild<QLineEdit*>(QStringLiteral("TextTableName"))->setText(name);
    d->findChild<QPushButton*>(QStringLiteral("CmdOK"))->click();
    return QTest::qWaitFor([console] { return !console->groupLogs().actionWaiting() && !console->groupDialog(); }, 5000);
}

} // namespace

class TestMultiGroups : public QObject {
    Q_OBJECT
private slots:
    void saveOpenDelete();
    void dialogClosedWithoutConfirming();
    void exportAndImportXls();
    void storedViewGivesWayToLiveAtConnectClose();
    void selectAllPicksEveryListedSupply();
};

void TestMultiGroups::saveOpenDelete()
{
    MultiFixture f;
    QVERIFY(f.open(3));
    QVERIFY(f.start());
    QVERIFY(f.pass());
    MultiFrm* c = f.console;
    c->saveLogClicked();
    OutPutFrm* d = c->groupDialog();
    QVERIFY(d);
    QCOMPARE(d->windowTitle(), QStringLiteral("Save Log"));
    QCOMPARE(d->findChild<QTableWidget*>(QStringLiteral("FGrid"))->rowCount(), 3);
    QVERIFY(!d->findChild<QPushButton*>(QStringLiteral("CmdOK"))->isEnabled());
    QVERIFY(!c->session().pollingOn());
    // A name with a quote is refused and the dialog stays.
    d->FGrid_Click(0, 3);
    QVERIFY(d->findChild<QPushButton*>(QStringLiteral("CmdOK"))->isEnabled());
    d->findChild<QLineEdit*>(QStringLiteral("TextTableName"))->setText(QStringLiteral("a'b"));
    d->findChild<QPushButton*>(QStringLiteral("CmdOK"))->click();
    QTRY_COMPARE(f.prompter->texts(QStringLiteral("notice")).size(), 1);
    QVERIFY(c->groupDialog());
    QVERIFY(confirmDialog(c, {2}, QStringLiteral("Shift1")));
    QCOMPARE(ListGroupLogs(f.store->db()), QStringList{QStringLiteral("Shift1")});
    QTRY_VERIFY(c->session().pollingOn());
    QCOMPARE(Control<QComboBox>(c, "CmbTable")->count(), 2);
    QCOMPARE(Control<QComboBox>(c, "CmbTable")->itemText(0), QStringLiteral("(Close Table)"));

    // Opened: only slots 0 and 2, polling off, no live reading lands in it.
    Control<QComboBox>(c, "CmbTable")->setCurrentIndex(1);
    c->groupLogChosen();
    QTRY_COMPARE(c->showing(), MultiFrm::Showing::Table);
    QVERIFY(!c->session().pollingOn());
    QVERIFY(f.slot(0).Visible && f.slot(2).Visible && !f.slot(1).Visible);
    QCOMPARE(f.slot(0).Samples.dataCount(), 2);
    QCOMPARE(panel(c, 8), QStringLiteral("Connect:Non "));
    QCOMPARE(panel(c, 9), QStringLiteral("Visible:2 "));
    QCOMPARE(panel(c, 10), QStringLiteral("View:Table "));
    f.wire.clear();
    QTest::qWait(300);
    QVERIFY(f.linesStarting(QStringLiteral("GETD")).isEmpty());
    QCOMPARE(f.slot(0).Samples.dataCount(), 2);

    // Deleted (after Yes): the list empties and live polling returns.
    c->deleteLogClicked();
    QTRY_VERIFY(ListGroupLogs(f.store->db()).isEmpty());
    QCOMPARE(f.prompter->texts(QStringLiteral("question")).last(),
             QStringLiteral("Are you sure to delete th Log 'Shift1' ?"));
    QTRY_COMPARE(c->showing(), MultiFrm::Showing::Live);
    QTRY_VERIFY(!f.linesStarting(QStringLiteral("GETD")).isEmpty());
    QVERIFY(!ExistingGroupTable(f.store->db(), QStringLiteral("Shift1")));
}

void TestMultiGroups::dialogClosedWithoutConfirming()
{
    MultiFixture f;
    QVERIFY(f.open(2));
    QVERIFY(f.start());
    MultiFrm* c = f.console;
    c->exportXlsClicked();
    QVERIFY(c->groupDialog());
    QCOMPARE(c->groupDialog()->windowTitle(), QStringLiteral("Save xls"));
    c->groupDialog()->close();
    QTRY_VERIFY(!c->groupDialog());
    QVERIFY(!c->groupLogs().actionWaiting());
    QTRY_VERIFY(c->session().pollingOn());
    QTest::qWait(200);
    QVERIFY(f.prompter->asked().isEmpty()); // no save dialog: nothing ran
}

void TestMultiGroups::exportAndImportXls()
{
    MultiFixture f;
    QVERIFY(f.open(3));
    QVERIFY(f.start());
    QVERIFY(f.pass());
    MultiFrm* c = f.console;
    // The extension is forced as table files force ".csv".
    const QString path = f.dir.filePath(QStringLiteral("bench"));
    f.prompter->setFileNames({path + QStringLiteral(".txt")});
    c->exportXlsClicked();
    QVERIFY(confirmDialog(c, {1}));
    QTRY_VERIFY(QFile::exists(path + QStringLiteral(".xls")));
    QFile file(path + QStringLiteral(".xls"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith("Type:LOG\r\nID:01\tLocation:Rack 1\tDescription:\r\nTime(S)\tVoltage(mV)\tCurrent(mA)\r\n"
                             "0\t200\t200\r\n6\t200\t200\r\n"));
    QCOMPARE(bytes.count("Type:LOG"), 1);
    QVERIFY(!QFile::exists(path + QStringLiteral(".txt.xls")));

    // A file of another kind changes nothing.
    QFile other(f.dir.filePath(QStringLiteral("other.xls")));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write("KRN_LOG\r\n");
    other.close();
    f.prompter->setFileNames({other.fileName()});
    c->openXlsClicked();
    QTRY_COMPARE(f.prompter->texts(QStringLiteral("notice")).size(), 1);
    QCOMPARE(f.prompter->texts(QStringLiteral("notice")).first(),
             QStringLiteral("Sorry ! The file isn't a 'Data Log' table ."));
    QCOMPARE(c->showing(), MultiFrm::Showing::Live);
    QVERIFY(f.slot(0).Visible);

    // A file far larger than any group log is refused unread, the same way.
    QFile huge(f.dir.filePath(QStringLiteral("huge.xls")));
    QVERIFY(huge.open(QIODevice::WriteOnly));
    huge.write(bytes);
    QVERIFY(huge.resize(MaxGroupXlsBytes + 1));
    huge.close();
    f.prompter->setFileNames({huge.fileName()});
    c->openXlsClicked();
    QTRY_COMPARE(f.prompter->texts(QStringLiteral("notice")).size(), 2);
    QCOMPARE(f.prompter->texts(QStringLiteral("notice")).last(),
             QStringLiteral("Sorry ! The file isn't a 'Data Log' table ."));
    QCOMPARE(c->showing(), MultiFrm::Showing::Live);
    QVERIFY(f.slot(0).Visible);

    f.prompter->setFileNames({file.fileName()});
    c->openXlsClicked();
    QTRY_COMPARE(c->showing(), MultiFrm::Showing::File);
    QCOMPARE(panel(c, 10), QStringLiteral("View:xlsFile "));
    QVERIFY(!f.slot(0).Visible && f.slot(1).Visible);
    QCOMPARE(f.slot(1).Samples.dataCount(), 2);
    QCOMPARE(f.slot(1).Samples[0].voltage, 2.0f);
    QCOMPARE(f.slot(1).Location, QStringLiteral("Rack 1"));
    QCOMPARE(c->selectedSupply(), qint16(1));

    // Button 16: back to live polling of the roster.
    c->closeLogClicked();
    QTRY_COMPARE(c->showing(), MultiFrm::Showing::Live);
    QTRY_VERIFY(f.slot(0).Visible);
    QTRY_COMPARE(f.slot(0).Samples[0].voltage, 1.0f);
}

void TestMultiGroups::storedViewGivesWayToLiveAtConnectClose()
{
    MultiFixture f;
    QVERIFY(f.open(2));
    QVERIFY(f.start());
    MultiFrm* c = f.console;
    QVERIFY(SaveGroupLog(f.store->db(), QStringLiteral("Kept"),
                         GroupLogFromSlots(c->session().roster(), SlotSelection{true}, 6),
                         QDateTime::currentDateTime()));
    c->listGroupLogs();
    Control<QComboBox>(c, "CmbTable")->setCurrentIndex(1);
    c->groupLogChosen();
    QTRY_COMPARE(c->showing(), MultiFrm::Showing::Table);

    // The connect set-up opened and closed: live polling again, and the
    // screen says so.
    ToolbarButton(c, 9)->setChecked(true);
    c->toggleConnectSetup();
    const qsizetype before = f.linesStarting(QStringLiteral("GETD")).size();
    Control<ConnectPanel>(c, "PBC")->findChild<QPushButton*>(QStringLiteral("CmdOKConnect"))->click();
    QTRY_COMPARE(c->showing(), MultiFrm::Showing::Live);
    QCOMPARE(Control<QComboBox>(c, "CmbTable")->currentIndex(), 0);
    QCOMPARE(Control<QComboBox>(c, "CmbTable")->currentText(), QStringLiteral("(Close Table)"));
    QTRY_COMPARE(panel(c, 10), QStringLiteral("View:Now "));
    QTRY_VERIFY(f.linesStarting(QStringLiteral("GETD")).size() >= before + 2);
    QVERIFY(c->session().pollingOn());
    QVERIFY(f.slot(1).Visible);
}

void TestMultiGroups::selectAllPicksEveryListedSupply()
{
    MultiFixture f;
    QVERIFY(f.open(3));
    QVERIFY(f.start());
    MultiFrm* c = f.console;
    c->printLogClicked();
    OutPutFrm* d = c->groupDialog();
    QVERIFY(d);
    QVERIFY(!d->findChild<QPushButton*>(QStringLiteral("CmdOK"))->isEnabled());
    d->findChild<QPushButton*>(QStringLiteral("CmdSelectAll"))->click();
    for (int r = 0; r < d->findChild<QTableWidget*>(QStringLiteral("FGrid"))->rowCount(); ++r)
        QCOMPARE(d->findChild<QTableWidget*>(QStringLiteral("FGrid"))->item(r, 3)->text(), QStringLiteral("Y"));
    QVERIFY(d->findChild<QPushButton*>(QStringLiteral("CmdOK"))->isEnabled());
    const SlotSelection picked = d->selected();
    QVERIFY(picked[0] && picked[1] && picked[2] && !picked[3]);
    d->close();
    QTRY_VERIFY(!c->groupDialog());
}

QTEST_MAIN(TestMultiGroups)
#include "test_multi_groups.moc"
