// The first minute with the main window on the offscreen platform: the start
// panel until a window opens, the Help menu (guide found among the installed
// files, About box), the keys of the common actions, and every window
// opening inside the main window's area and the screen.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include "app/help_texts.h"
#include "app/mdifrm.h"
#include "multi/multifrm.h"
#include "tests/app/shell_fixture.h"
#include "ui/window_placement.h"

namespace {

bool Touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write("# guide\n") > 0;
}

} // namespace

class TestFirstStart : public QObject {
    Q_OBJECT
private slots:
    void startPanelUntilAWindowOpens();
    void helpMenuAboutAndKeys();
    void guideIsFoundAmongTheInstalledFiles_data();
    void guideIsFoundAmongTheInstalledFiles();
    void windowsOpenInsideTheArea();
    void placementStaysInside_data();
    void placementStaysInside();
};

void TestFirstStart::startPanelUntilAWindowOpens()
{
    SimUdpSupply supply;
    QVERIFY(supply.listen());
    Shell s;
    QVERIFY(s.open(supply.port()));
    auto* panel = s.window->findChild<QLabel*>(QStringLiteral("StartPanel"));
    QVERIFY(panel);
    QTRY_VERIFY(panel->isVisible());
    QVERIFY(panel->text().contains(QStringLiteral("Supply Connect \u2192 Single")));
    QVERIFY(panel->text().contains(QStringLiteral("COMM Port Setup")));
    const QRect area = s.window->findChild<QMdiArea*>(QStringLiteral("MDIArea"))->rect();
    QTRY_VERIFY2(area.contains(panel->geometry()), qPrintable(QStringLiteral("%1,%2 %3x%4 in %5x%6").arg(panel->x()).arg(panel->y()).arg(panel->width()).arg(panel->height()).arg(area.width()).arg(area.height())));

    QVERIFY(s.openSingle());
    QTRY_VERIFY(!panel->isVisible());
    QVERIFY(s.closeSingle());
    QTRY_VERIFY(panel->isVisible());
}

void TestFirstStart::helpMenuAboutAndKeys()
{
    SimUdpSupply supply;
    QVERIFY(supply.listen());
    Shell s;
    QVERIFY(s.open(supply.port()));
    s.window->setRecordingFolder(QStringLiteral("/srv/recordings"));
    MDIFrm* w = s.window.get();
    QVERIFY(w->findChild<QMenu*>(QStringLiteral("MnuHelp")) && w->findChild<QMenu*>(QStringLiteral("MnuHelp"))->actions().contains(w->findChild<QAction*>(QStringLiteral("MnuHelp_Guide"))));
    QVERIFY(w->findChild<QMenu*>(QStringLiteral("MnuHelp"))->actions().contains(w->findChild<QAction*>(QStringLiteral("MnuHelp_About"))));

    // The keys, and the menus' own texts as they were.
    QCOMPARE(w->findChild<QAction*>(QStringLiteral("MnuSC_Exit"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
    QCOMPARE(w->findChild<QAction*>(QStringLiteral("MnuSC_Exit"))->text(), QStringLiteral("Exit"));
    QCOMPARE(w->findChild<QAction*>(QStringLiteral("MnuSC_S"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+1")));
    QCOMPARE(w->findChild<QAction*>(QStringLiteral("MnuSC_S"))->text(), QStringLiteral("Single"));
    QCOMPARE(w->findChild<QAction*>(QStringLiteral("MnuSC_M"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+2")));
    QCOMPARE(w->findChild<QAction*>(QStringLiteral("MnuSet_Comm"))->text(), QStringLiteral("COMM Port Setup"));
    QVERIFY(!w->findChild<QAction*>(QStringLiteral("MnuSet_Comm"))->shortcut().isEmpty());
    QCOMPARE(w->findChild<QAction*>(QStringLiteral("MnuHelp_Guide"))->shortcut(), QKeySequence(Qt::Key_F1));

    // Ctrl+1 opens the single console as the menu entry does.
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QTest::keyClick(w, Qt::Key_1, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(w->singleConsole() != nullptr, 5000);
    QVERIFY(!w->findChild<QAction*>(QStringLiteral("MnuSC_S"))->isEnabled());

    w->findChild<QAction*>(QStringLiteral("MnuHelp_About"))->trigger();
    auto* about = w->findChild<QMessageBox*>(QStringLiteral("AboutFrm"));
    QVERIFY(about);
    QTRY_VERIFY(about->isVisible());
    const QString text = about->text();
    QVERIFY2(text.contains(QStringLiteral("%1.%2.%3").arg(KRN_VERSION_MAJOR).arg(KRN_VERSION_MINOR).arg(KRN_VERSION_PATCH)),
             qPrintable(text));
    QVERIFY2(text.contains(QDir::toNativeSeparators(QFileInfo(s.f.store->path()).absolutePath()).toHtmlEscaped()),
             qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("/srv/recordings")));
    QVERIFY(text.contains(QStringLiteral("LGPL")) && text.contains(QStringLiteral("SQLCipher")));
    about->close();
}

void TestFirstStart::guideIsFoundAmongTheInstalledFiles_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("found");
    QTest::newRow("installed guide")
        << QStringList{"prefix/share/doc/krn-control/docs/user-guide.md", "prefix/share/doc/krn-control/README.md",
                       "source/docs/user-guide.md"}
        << "prefix/share/doc/krn-control/docs/user-guide.md";
    QTest::newRow("installed README only")
        << QStringList{"prefix/share/doc/krn-control/README.md", "source/docs/user-guide.md"}
        << "prefix/share/doc/krn-control/README.md";
    QTest::newRow("build folder: the source tree's") << QStringList{"source/docs/user-guide.md"}
                                                     << "source/docs/user-guide.md";
    QTest::newRow("nothing") << QStringList{} << "";
}

void TestFirstStart::guideIsFoundAmongTheInstalledFiles()
{
    QFETCH(QStringList, files);
    QFETCH(QString, found);
    QTemporaryDir dir;
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("prefix/bin"))));
    for (const QString& file : files)
        QVERIFY(Touch(dir.filePath(file)));
    const QString got = DocumentationFile(dir.filePath(QStringLiteral("prefix/bin")), dir.filePath(QStringLiteral("source")));
    QCOMPARE(got, found.isEmpty() ? QString() : QDir::cleanPath(dir.filePath(found)));
}

// The multi console opened after the single one was open, and the history
// window: each inside the area's visible part; the main window inside its
// screen.
void TestFirstStart::windowsOpenInsideTheArea()
{
    SimUdpSupply supply;
    QVERIFY(supply.listen());
    Shell s;
    QVERIFY(s.open(supply.port()));
    const QRect screen = s.window->screen()->availableGeometry();
    QVERIFY(s.window->width() <= screen.width() && s.window->height() <= screen.height());
    QVERIFY(s.openSingle());
    auto* area = s.window->findChild<QMdiArea*>(QStringLiteral("MDIArea"));
    const auto inside = [area](QMdiSubWindow* sub) {
        return sub && QRect(QPoint(0, 0), area->viewport()->size()).contains(sub->geometry());
    };
    QVERIFY(inside(qobject_cast<QMdiSubWindow*>(s.window->singleConsole()->parentWidget())));
    s.window->findChild<QMenu*>(QStringLiteral("MnuSC"))->popup(QPoint(0, 0));
    s.window->findChild<QMenu*>(QStringLiteral("MnuSC"))->hide();
    s.window->findChild<QAction*>(QStringLiteral("MnuSC_M"))->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(s.f.shared.MultiFrmOpen, 5000);
    QPointer<MultiFrm> m = s.window->multiConsole();
    auto* sub = qobject_cast<QMdiSubWindow*>(m->parentWidget());
    QVERIFY2(inside(sub), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                         .arg(sub->x())
                                         .arg(sub->y())
                                         .arg(sub->width())
                                         .arg(sub->height())));
    sub->close();
    QTRY_VERIFY_WITH_TIMEOUT(m.isNull(), 5000);
}

void TestFirstStart::placementStaysInside_data()
{
    QTest::addColumn<QSize>("room");
    QTest::addColumn<QSize>("wanted");
    QTest::newRow("room enough") << QSize(1280, 800) << QSize(1180, 760);
    QTest::newRow("twice the scale") << QSize(640, 370) << QSize(1180, 760);
    QTest::newRow("tiny") << QSize(200, 150) << QSize(1240, 700);
}

void TestFirstStart::placementStaysInside()
{
    QFETCH(QSize, room);
    QFETCH(QSize, wanted);
    const QRect sub = SubWindowGeometry(room, wanted);
    QVERIFY(QRect(QPoint(0, 0), room).contains(sub));
    QCOMPARE(sub.size(), wanted.boundedTo(room));
    const QRect owner(QPoint(100, 50), room);
    const QRect over = WindowOverOwner(owner, wanted);
    QVERIFY(owner.contains(over));
    QVERIFY((over.center() - owner.center()).manhattanLength() <= 1);
}

QTEST_MAIN(TestFirstStart)
#include "test_first_start.moc"
