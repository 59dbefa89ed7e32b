// The main window against the simulated supply: opening and closing the
// single-supply console through the menus, its goodbye "ENDS", "Exit", the
// "Multi" entry, "COMM Port Setup"; and a start-up that cannot open its store.
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

#include <csignal>

#include "app/mdifrm.h"
#include "multi/multifrm.h"
#include "app/shutdown_signals.h"
#include "app/setcommfrm.h"
#include "tests/single/console_fixture.h"

namespace {

// A main window over the fixture's store, closed at the end of the test.
struct Shell {
    ConsoleFixture f;
    std::unique_ptr<MDIFrm> window;

    bool open(quint16 remotePort)
    {
        if (!f.openStore(remotePort))
            return false;
        window = std::make_unique<MDIFrm>(*f.store, f.shared);
        window->show();
        return true;
    }
    // "Single", then waits for the first identification to finish.
    MainFrm* openSingle()
    {
        window->MnuSC_S->trigger();
        MainFrm* c = window->singleConsole();
        if (!c)
            return nullptr;
        QSignalSpy identified(c, &MainFrm::identified);
        if (!QTest::qWaitFor([&] { return identified.count() > 0; }, 6000))
            return nullptr;
        return c;
    }
    // Closes the console's window as the operator does; true once it is gone.
    bool closeSingle()
    {
        QPointer<MainFrm> c = window->singleConsole();
        if (!c)
            return true;
        c->parentWidget()->close();
        return QTest::qWaitFor([&] { return c.isNull(); }, 5000);
    }
    ~Shell()
    {
        closeSingle();
    }
};

} // namespace

class TestMdiFrm : public QObject {
    Q_OBJECT
private slots:
    void captionAndMenus();
    void closingTheConsoleSaysGoodbye_data();
    void closingTheConsoleSaysGoodbye();
    void closingWithoutASupplySendsNothing();
    void closingTheMainWindowUnloadsTheConsole_data();
    void closingTheMainWindowUnloadsTheConsole();
    void exitSendsNothing();
    void multiClosesTheSingleConsoleFirst();
    void multiEntryFollowsTheLinkMode_data();
    void multiEntryFollowsTheLinkMode();
    void portSetupReaimsTheOpenConsole();
    void startUpWithAnUnreadableStoreFails();
};

void TestMdiFrm::captionAndMenus()
{
    SimUdpSupply supply;
    QVERIFY(supply.listen());
    Shell s;
    QVERIFY(s.open(supply.port()));
    QVERIFY(s.window->windowTitle().startsWith(QLatin1String("KRN Control Application Software V")));
    QCOMPARE(s.window->MnuSC->title(), QStringLiteral("Supply &Connect"));
    QCOMPARE(s.window->MnuSet_Comm->text(), QStringLiteral("COMM Port Setup"));
    // No console opens by itself.
    QTest::qWait(300);
    QVERIFY(!s.window->singleConsole());
    QVERIFY(supply.received().isEmpty());
    QVERIFY(s.window->MnuSC_S->isEnabled());
}

void TestMdiFrm::closingTheConsoleSaysGoodbye_data()
{
    QTest::addColumn<bool>("firstReplyLost");
    QTest::addColumn<int>("ends");
    QTest::newRow("answered") << false << 1;
    QTest::newRow("first reply lost") << true << 2;
}

void TestMdiFrm::closingTheConsoleSaysGoodbye()
{
    QFETCH(bool, firstReplyLost);
    QFETCH(int, ends);
    SimUdpSupply supply;
    QVERIFY(supply.listen());
    ReplyDropper dropper(supply);
    Shell s;
    QVERIFY(s.open(supply.port()));
    MainFrm* c = s.openSingle();
    QVERIFY(c);
    QVERIFY(c->connected());
    QVERIFY(!s.window->MnuSC_S->isEnabled());
    QVERIFY(s.f.shared.MainFrmOpen);
    if (firstReplyLost)
        dropper.drop(QStringLiteral("ENDS"), 1);
    QVERIFY(s.closeSingle());
    QCOMPARE(CountReceived(supply, QStringLiteral("ENDS")), ends);
    QVERIFY(supply.received().last().startsWith(QLatin1String("ENDS")));
    QVERIFY(!s.f.shared.MainFrmOpen);
    // The console can be opened again.
    QVERIFY(s.window->MnuSC_S->isEnabled());
}

void TestMdiFrm::closingWithoutASupplySendsNothing()
{
    SimUdpSupply supply;
    QVERIFY(supply.listen());
    supply.faults().silent = true;
    Shell s;
    QVERIFY(s.open(supply.port()));
    MainFrm* c = s.openSingle();
    QVERIFY(c);
    QVERIFY(!c->connected());
    QVERIFY(s.closeSingle());
    QCOMPARE(CountReceived(supply, QStringLiteral("ENDS")), 0);
}

void TestMdiFrm::closingTheMainWindowUnloadsTheConsole_data()
{
    QTest::addColumn<bool>("bySignal");
    QTest::newRow("operator closes the window") << false;
    QTest::newRow("SIGTERM from a terminal") << true;
}

void TestMdiFrm::closingTheMainWindowUnloadsTheConsole()
{
    QFETCH(bool, bySignal);
    SimUdpSupply supply;
    QVERIFY(supply.listen());
    Shell s;
    QVERIFY(s.open(supply.port()));
    QPointer<MainFrm> c = s.openSingle();
    QVERIFY(c);
    QVERIFY(c->connected());
    // The window waits for the console's shut-down, then ends the event loop.
    bool exited = false;
    if (bySignal) {
        CloseOnTerminationSignals(s.window.get());
        QTimer::singleShot(0, s.window.get(), [] { ::raise(SIGTERM); });
    } else {
        QTimer::singleShot(0, s.window.get(), [&] { s.window->close(); });
    }
    QTimer::singleShot(5000, s.window.get(), [] { QCoreApplication::exit(7); });
    exited = QCoreApplication::exec() == 0;
    QVERIFY(exited);
    QCOMPARE(CountReceived(supply, QStringLiteral("ENDS")), 1);
    QVERIFY(QTest::qWaitFor([&] { return c.isNull(); }, 2000));
}

void TestMdiFrm::exitSendsNothing()
{
    SimUdpSupply supply;
    QVERIFY(supply.listen());
    Shell s;
    QVERIFY(s.open(supply.port()));
    MainFrm* c = s.openSingle();
    QVERIFY(c);
    QVERIFY(c->connected());
    // "Exit" ends the application's event loop at once: no shut-down runs.
    QTimer::singleShot(0, s.window.get(), [&] { s.window->MnuSC_Exit->trigger(); });
    QTimer::singleShot(5000, s.window.get(), [] { QCoreApplication::exit(7); });
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(!c->isUnloading());
    QCOMPARE(CountReceived(supply, QStringLiteral("ENDS")), 0);
    // (The fixture closes the console afterwards, which does send "ENDS".)
}

void TestMdiFrm::multiClosesTheSingleConsoleFirst()
{
    SimUdpSupply supply;
    QVERIFY(supply.listen());
    Shell s;
    QVERIFY(s.open(supply.port()));
    QPointer<MainFrm> c = s.openSingle();
    QVERIFY(c);
    QVERIFY(c->connected());
    s.window->MnuSC->popup(QPoint(0, 0)); // the menu decides on "Multi" as it opens
    s.window->MnuSC->hide();
    QVERIFY(s.window->MnuSC_M->isEnabled());
    s.window->MnuSC_M->trigger();
    // The single console says goodbye and goes, then the multi console opens.
    QTRY_VERIFY_WITH_TIMEOUT(s.window->multiConsole() != nullptr, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(c.isNull(), 5000);
    QCOMPARE(CountReceived(supply, QStringLiteral("ENDS")), 1);
    QVERIFY(s.window->MnuSC_S->isEnabled());
    QVERIFY(!s.window->MnuSC_M->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(s.f.shared.MultiFrmOpen, 5000);

    // Closing the main window unloads the multi console and ends the loop.
    QPointer<MultiFrm> m = s.window->multiConsole();
    QTimer::singleShot(0, s.window.get(), [&] { s.window->close(); });
    QTimer::singleShot(8000, s.window.get(), [] { QCoreApplication::exit(7); });
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(!s.f.shared.MultiFrmOpen);
    QVERIFY(QTest::qWaitFor([&] { return m.isNull(); }, 2000));
}

void TestMdiFrm::multiEntryFollowsTheLinkMode_data()
{
    QTest::addColumn<int>("linkMode");
    QTest::addColumn<bool>("multiOpen");
    QTest::addColumn<bool>("enabledBefore");
    QTest::addColumn<bool>("enabledAfter");
    QTest::newRow("serial") << 0 << false << true << false;
    QTest::newRow("serial, multi open") << 0 << true << true << false;
    QTest::newRow("ethernet") << 1 << false << false << true;
    QTest::newRow("ethernet, multi open") << 1 << true << true << false;
    QTest::newRow("other mode keeps enabled") << 2 << false << true << true;
    QTest::newRow("other mode keeps disabled") << 2 << false << false << false;
}

void TestMdiFrm::multiEntryFollowsTheLinkMode()
{
    QFETCH(int, linkMode);
    QFETCH(bool, multiOpen);
    QFETCH(bool, enabledBefore);
    QFETCH(bool, enabledAfter);
    SimUdpSupply supply;
    QVERIFY(supply.listen());
    Shell s;
    QVERIFY(s.open(supply.port()));
    s.f.shared.LinkMode = qint16(linkMode);
    s.f.shared.MultiFrmOpen = multiOpen;
    // Decided every time the menu opens.
    for (int round = 0; round < 2; ++round) {
        s.window->MnuSC_M->setEnabled(enabledBefore);
        emit s.window->MnuSC->aboutToShow();
        QCOMPARE(s.window->MnuSC_M->isEnabled(), enabledAfter);
    }
    // "Single" is not touched by the menu.
    QVERIFY(s.window->MnuSC_S->isEnabled());
}

void TestMdiFrm::portSetupReaimsTheOpenConsole()
{
    SimUdpSupply first;
    QVERIFY(first.listen());
    SimUdpSupply second;
    QVERIFY(second.listen());
    second.model().setRange(1);
    Shell s;
    QVERIFY(s.open(first.port()));
    MainFrm* c = s.openSingle();
    QVERIFY(c);
    QVERIFY(c->connected());
    QCOMPARE(c->ui.panel[4]->text(), QStringLiteral("MaxV : 16V"));

    // Answer the dialog once it is up: the second supply's port, "OK".
    bool answered = false;
    QTimer answer;
    answer.setInterval(20);
    QObject::connect(&answer, &QTimer::timeout, s.window.get(), [&] {
        auto* dialog = s.window->findChild<SetCommFrm*>();
        if (!dialog || !dialog->isVisible())
            return;
        auto* ip = dialog->findChild<QLineEdit*>(QStringLiteral("TxtIP"));
        auto* port = dialog->findChild<QLineEdit*>(QStringLiteral("TxtPort"));
        QCOMPARE(ip->text(), QStringLiteral("127.0.0.1"));
        QCOMPARE(port->text(), QString::number(first.port()));
        port->setText(QString::number(second.port()));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("CmdOK")), Qt::LeftButton);
        answered = true;
        answer.stop();
    });
    answer.start();
    QSignalSpy identified(c, &MainFrm::identified);
    s.window->MnuSet_Comm->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(answered, 3000);
    QVERIFY(QTest::qWaitFor([&] { return identified.count() > 0; }, 5000));
    QVERIFY(c->connected());
    QCOMPARE(CountReceived(second, QStringLiteral("GALL")), 1);
    QCOMPARE(c->ui.panel[4]->text(), QStringLiteral("MaxV : 27V"));
    QCOMPARE(s.f.setting(QStringLiteral("Remote_Port")), QString::number(second.port()));
    QCOMPARE(s.f.setting(QStringLiteral("Remote_IP")), QStringLiteral("127.0.0.1"));
    const int firstLines = int(first.received().size());
    QTRY_VERIFY_WITH_TIMEOUT(CountReceived(second, QStringLiteral("GETD")) > 0, 3000);
    QCOMPARE(int(first.received().size()), firstLines);
}

void TestMdiFrm::startUpWithAnUnreadableStoreFails()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QLatin1String(StoreFileName));
    QByteArray bytes = "This is not a database, and it must stay exactly as it is.\n";
    for (int i = 0; i < 64; ++i)
        bytes += char(i * 37);
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("KRN_NO_DIALOGS"), QStringLiteral("1"));
    env.remove(QStringLiteral("KRN_STORE_DIR"));
    env.remove(QStringLiteral("KRN_STORE_PASSWORD"));
    app.setProcessEnvironment(env);
    app.start(QStringLiteral(KRN_CONTROL_BIN), {QStringLiteral("--store-dir"), dir.path()});
    QVERIFY2(app.waitForStarted(5000), qPrintable(app.errorString()));
    if (!app.waitForFinished(15000)) {
        app.kill();
        app.waitForFinished();
        QFAIL("the application did not end");
    }
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QVERIFY(app.exitCode() != 0);
    QVERIFY(!app.readAllStandardError().trimmed().isEmpty());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), bytes);
}

QTEST_MAIN(TestMdiFrm)
#include "test_mdifrm.moc"
