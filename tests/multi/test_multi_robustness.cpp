// The multi-supply console when things go wrong, through its real widgets
// against simulated supplies: a store that refuses writes, supplies that
// answer late or not at all, the goodbye, and the window's size in the main
// window's area.
#include <QComboBox>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>

#include "multi/connect_panel.h"
#include "multi/digit_panel.h"
#include "multi_fixture.h"
#include "store/settings_keys.h"

namespace {

// Collects what the link logs while it lives.
struct LinkLog {
    static inline QStringList lines;
    QtMessageHandler previous;
    LinkLog()
    {
        lines.clear();
        QLoggingCategory::setFilterRules(QStringLiteral("krn.link.debug=true"));
        previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& message) {
            if (QLatin1String(context.category) == QLatin1String("krn.link"))
                lines << message;
        });
    }
    ~LinkLog()
    {
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
    }
};

} // namespace

class TestMultiRobustness : public QObject {
    Q_OBJECT
private slots:
    void refusedWritesAreReportedAndNotShown();
    void lateAndSilentSuppliesShown();
    void goodbyeEndsOnEachOk();
    void windowShowsTheRosterAndRemembersItsSize();
};

void TestMultiRobustness::refusedWritesAreReportedAndNotShown()
{
    MultiFixture f;
    QVERIFY(f.open(2));
    QVERIFY(f.start());
    MultiFrm* c = f.console;
    // The store turns read-only under the running console.
    QVERIFY(f.store->db().exec(QStringLiteral("PRAGMA query_only = 1")));

    // Un-ticking Connect: refused, reported, and the grid still shows "Y".
    ToolbarButton(c, 9)->setChecked(true);
    c->toggleConnectSetup();
    ConnectPanel* grid = Control<ConnectPanel>(c, "PBC");
    grid->FGridMulti_Click(0, 4);
    QTRY_COMPARE(f.prompter->texts(QStringLiteral("notice")).size(), 1);
    QVERIFY(f.prompter->texts(QStringLiteral("notice")).first().startsWith(
        QStringLiteral("The Connect and Visible flags of ID 00 could not be stored: ")));
    QCOMPARE(grid->findChild<QTableWidget*>(QStringLiteral("FGridMulti"))->item(0, 4)->text(), QStringLiteral("Y"));
    QCOMPARE(grid->findChild<QTableWidget*>(QStringLiteral("FGridMulti"))->item(0, 5)->text(), QStringLiteral("Y"));
    // A typed location: refused, and the cell shows the stored text.
    grid->FGridMulti_Click(0, 3);
    QVERIFY(grid->findChild<QLineEdit*>(QStringLiteral("TextP"))->isVisible());
    QTest::keyClick(grid->findChild<QLineEdit*>(QStringLiteral("TextP")), Qt::Key_X);
    QCOMPARE(grid->findChild<QTableWidget*>(QStringLiteral("FGridMulti"))->item(0, 3)->text(), QStringLiteral("Rack 0"));
    QTRY_COMPARE(f.prompter->texts(QStringLiteral("notice")).size(), 2);

    // Closed: the slot the store keeps connected is still polled.
    grid->findChild<QPushButton*>(QStringLiteral("CmdOKConnect"))->click();
    QTRY_VERIFY(!c->isBusy());
    QVERIFY(f.slot(0).Connect);
    const qsizetype before = f.lines(0).size();
    QVERIFY(f.pass());
    QVERIFY(f.lines(0).mid(before).contains(QStringLiteral("GETD")));

    // A scale choice: the slot and the boxes keep the stored scale.
    c->selectSupply(0);
    const float maxV = f.slot(0).MaxV;
    ChooseEntry(Control<QComboBox>(c, "CmbVMax"), QStringLiteral("20V"));
    QTRY_COMPARE(f.prompter->texts(QStringLiteral("notice")).size(), 3);
    QVERIFY(f.prompter->texts(QStringLiteral("notice")).last().contains(QStringLiteral("scale of ID 00")));
    QCOMPARE(f.slot(0).MaxV, maxV);
    QCOMPARE(Control<QComboBox>(c, "CmbVMax")->currentText(), QStringLiteral("%1V").arg(maxV));
    // Leaving the box again, unchanged, writes nothing: the refusal is told once.
    for (int k = 0; k < 3; ++k)
        emit Control<QComboBox>(c, "CmbVMax")->lineEdit()->editingFinished();
    QCOMPARE(f.prompter->texts(QStringLiteral("notice")).size(), 3);

    // The thumbnail size: refused, the thumbnails keep theirs.
    const float width = c->thumbnailWidthMm();
    c->applyThumbnailSetup(int(width) + 10, 30, false);
    QTRY_COMPARE(f.prompter->texts(QStringLiteral("notice")).size(), 4);
    QCOMPARE(c->thumbnailWidthMm(), width);
    QVERIFY(f.store->db().exec(QStringLiteral("PRAGMA query_only = 0")));
}

void TestMultiRobustness::lateAndSilentSuppliesShown()
{
    MultiFixture f;
    QVERIFY(f.open(3));
    QVERIFY(f.start());
    MultiFrm* c = f.console;
    // Supply 1 misses one pass (late), supply 2 has gone.
    f.supplies[1]->faults().silent = true;
    f.supplies[2]->faults().silent = true;
    QVERIFY(f.pass());
    f.supplies[1]->faults().silent = false;
    QVERIFY(f.pass());
    QVERIFY(f.pass());
    QCOMPARE(HealthOf(f.slot(0)), SlotHealth::Answering);
    QCOMPARE(HealthOf(f.slot(2)), SlotHealth::Silent);
    QCOMPARE(f.slot(1).MissedPolls, 1);
    QCOMPARE(f.slot(2).MissedInRow, 3);
    // In the log view (the default) the frames say it.
    QCOMPARE(c->thumbnail(0)->health(), int(SlotHealth::Answering));
    QCOMPARE(c->thumbnail(2)->health(), int(SlotHealth::Silent));
    QVERIFY(c->thumbnail(2)->toolTip().startsWith(QStringLiteral("ID 02: not answering for 3 passes")));
    // A late supply looks different from a gone one, in the digits too.
    c->showDigitsView();
    f.supplies[1]->faults().silent = true;
    QVERIFY(f.pass());
    QCOMPARE(c->thumbnail(1)->health(), int(SlotHealth::Late));
    const QImage frames[3] = {c->thumbnail(0)->grab().toImage(), c->thumbnail(1)->grab().toImage(), c->thumbnail(2)->grab().toImage()};
    QVERIFY(frames[1].pixel(1, 1) != frames[0].pixel(1, 1));
    QVERIFY(frames[1].pixel(1, 1) != frames[2].pixel(1, 1));
    QVERIFY(c->thumbnail(1)->digitPanel()->drawColour() != c->thumbnail(2)->digitPanel()->drawColour());
    QVERIFY(c->thumbnail(1)->digitPanel()->drawColour() != c->thumbnail(0)->digitPanel()->drawColour());
}

void TestMultiRobustness::goodbyeEndsOnEachOk()
{
    MultiFixture f;
    QVERIFY(f.open(3));
    QVERIFY(f.start());
    LinkLog log;
    QVERIFY(f.closeConsole());
    QCOMPARE(f.linesStarting(QStringLiteral("ENDS")).size(), 3);
    // Each goodbye's wait ended on the supply's "OK", none sat out its time-out.
    const QStringList replies = log.lines.filter(QStringLiteral("\"ENDS\" reply"));
    QCOMPARE(replies.size(), 3);
    for (const QString& line : replies)
        QVERIFY2(!line.contains(QStringLiteral("timed out")), qPrintable(line));
}

void TestMultiRobustness::windowShowsTheRosterAndRemembersItsSize()
{
    MultiFixture f;
    QVERIFY(f.open(8));
    QMdiArea area;
    area.resize(1600, 1100);
    area.show();
    f.console = new MultiFrm(*f.store, f.shared, &f.closing);
    f.console->session().setLocalPort(0);
    QMdiSubWindow* sub = area.addSubWindow(f.console);
    sub->resize(1180, 760);
    sub->show();
    QSignalSpy shown(f.console.data(), &MultiFrm::passShown);
    f.console->startLoad();
    QVERIFY(shown.wait(15000));
    // Every visible thumbnail shows: no scroll bar.
    QVERIFY(!Control<QWidget>(f.console, "VS1")->isVisible());
    for (int i = 0; i < 8; ++i)
        QVERIFY(f.console->thumbnail(i)->isVisible());
    QVERIFY(sub->width() <= area.viewport()->width() && sub->height() <= area.viewport()->height());

    // The size the operator gives it is kept for the next opening.
    sub->resize(900, 640);
    QVERIFY(f.closeConsole());
    QCOMPARE(ReadSetting(f.store->sys(), QLatin1String(SettingKey::MultiWindowSize)), std::optional<QString>("900x640"));
    f.console = new MultiFrm(*f.store, f.shared, &f.closing);
    f.console->session().setLocalPort(0);
    sub = area.addSubWindow(f.console);
    sub->resize(1180, 760);
    sub->show();
    f.console->startLoad();
    QCOMPARE(sub->size(), QSize(900, 640));
}

QTEST_MAIN(TestMultiRobustness)
#include "test_multi_robustness.moc"
