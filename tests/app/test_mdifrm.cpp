// The main window against the simulated supply: opening and closing the
// single-supply console through the menus, its goodbye "ENDS", "Exit", the
// "Multi" entry, "COMM Port Setup", the console's activation as the active
// child window; the program's ending by close and termination signals (run as
// child processes of this test) and a start-up that cannot open its store.
#include <QDeadlineTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QUdpSocket>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <vector>

#include "app_process.h"
#include "tests/named_control.h"
#include "ui/prompter.h"
#include "app/mdifrm.h"
#include "multi/multifrm.h"
#include "app/shutdown_signals.h"
#include "app/setcommfrm.h"
#include "tests/app/shell_fixture.h"

namespace {

// Set in the environment of a child run of this test program: it then runs
// the shell as the program does (see RunShellChild) instead of the tests.
const char kShellChild[] = "KRN_TEST_SHELL_CHILD";

// The child: a main window whose single console never finds its supply,
// ended as `how` says ("close", "SIGTERM" or "SIGINT") right after a poll
// tick has ended, or with "-later" appended, a moment after the first
// identification. Prints "identified 0" or "identified 1". Returns what the
// application's event loop returns.
int RunShellChild(const QString& how)
{
    SimUdpSupply supply;
    if (!supply.listen())
        return 3;
    supply.faults().silent = true;
    Shell s;
    if (!s.open(supply.port()))
        return 3;
    CloseOnTerminationSignals(s.window.get());
    s.window->findChild<QAction*>(QStringLiteral("MnuSC_S"))->trigger();
    QPointer<MainFrm> c = s.window->singleConsole();
    if (!c)
        return 4;
    const bool later = how.endsWith(QLatin1String("-later"));
    const QString action = later ? how.chopped(6) : how;
    MDIFrm* window = s.window.get();
    auto end = [window, action] {
        if (action == QLatin1String("close"))
            window->close();
        else
            ::raise(action == QLatin1String("SIGINT") ? SIGINT : SIGTERM);
    };
    QObject::connect(
        c, &MainFrm::identified, c,
        [c, end, later] {
            std::printf("identified %d\n", c->connected() ? 1 : 0);
            std::fflush(stdout);
            if (later)
                QTimer::singleShot(150, c, end);
            else
                QObject::connect(c, &MainFrm::tickDone, c, end, Qt::SingleShotConnection);
        },
        Qt::SingleShotConnection);
    return QCoreApplication::exec();
}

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
    void unsavedStepTableIsReported();
    void multiEntryFollowsTheLinkMode_data();
    void multiEntryFollowsTheLinkMode();
    void portSetupReaimsTheOpenConsole();
    void portSetupSetsTheMultiLocalPort();
    void startUpWithAnUnreadableStoreFails();
    void secondInstanceOnOneStoreLeavesItAlone();
    void terminationDuringStartUpEndsCleanly_data();
    void terminationDuringStartUpEndsCleanly();
    void endsWhenNoSupplyWasIdentified();
    void activationRunsEachTimeTheConsoleIsActiveAgain();
};

void TestMdiFrm::captionAndMenus()
{
    SimUdpSupply supply;
    QVERIFY(supply.listen());
    Shell s;
    QVERIFY(s.open(supply.port()));
    QVERIFY(s.window->windowTitle().startsWith(QLatin1String("KRN Control Application Software V")));
    QCOMPARE(s.window->findChild<QMenu*>(QStringLiteral("MnuSC"))->title(), QStringLiteral("Supply &Connect"));
    QCOMPARE(s.window->findChild<QAction*>(QStringLiteral("MnuSet_Comm"))->text(), QStringLiteral("COMM Port Setup"));
    // No console opens by itself: the window has shown and become active
    // (when one would open), and a while later there is still none.
    QVERIFY(QTest::qWaitForWindowActive(s.window.get()));
    QTest::qWait(300);
    QVERIFY(!s.window->singleConsole());
    QVERIFY(supply.received().isEmpty());
    QVERIFY(s.window->findChild<QAction*>(QStringLiteral("MnuSC_S"))->isEnabled());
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
    QVERIFY(!s.window->findChild<QAction*>(QStringLiteral("MnuSC_S"))->isEnabled());
    QVERIFY(s.f.shared.MainFrmOpen);
    if (firstReplyLost)
        dropper.drop(QStringLiteral("ENDS"), 1);
    QVERIFY(s.closeSingle());
    QCOMPARE(CountReceived(supply, QStringLiteral("ENDS")), ends);
    QVERIFY(supply.received().last().startsWith(QLatin1String("ENDS")));
    QVERIFY(!s.f.shared.MainFrmOpen);
    // The console can be opened again.
    QVERIFY(s.window->findChild<QAction*>(QStringLiteral("MnuSC_S"))->isEnabled());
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
    QVERIFY(QTest::qWaitFor([&] { return c.isNull(); }, 5000));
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
    QTimer::singleShot(0, s.window.get(), [&] { s.window->findChild<QAction*>(QStringLiteral("MnuSC_Exit"))->trigger(); });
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
    s.window->findChild<QMenu*>(QStringLiteral("MnuSC"))->popup(QPoint(0, 0)); // the menu decides on "Multi" as it opens
    s.window->findChild<QMenu*>(QStringLiteral("MnuSC"))->hide();
    QVERIFY(s.window->findChild<QAction*>(QStringLiteral("MnuSC_M"))->isEnabled());
    s.window->findChild<QAction*>(QStringLiteral("MnuSC_M"))->trigger();
    // The single console says goodbye and goes, then the multi console opens.
    QTRY_VERIFY_WITH_TIMEOUT(s.window->multiConsole() != nullptr, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(c.isNull(), 5000);
    QCOMPARE(CountReceived(supply, QStringLiteral("ENDS")), 1);
    QVERIFY(s.window->findChild<QAction*>(QStringLiteral("MnuSC_S"))->isEnabled());
    QVERIFY(!s.window->findChild<QAction*>(QStringLiteral("MnuSC_M"))->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(s.f.shared.MultiFrmOpen, 5000);

    // Closing the main window unloads the multi console and ends the loop.
    QPointer<MultiFrm> m = s.window->multiConsole();
    QTimer::singleShot(0, s.window.get(), [&] { s.window->close(); });
    QTimer::singleShot(8000, s.window.get(), [] { QCoreApplication::exit(7); });
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(!s.f.shared.MultiFrmOpen);
    QVERIFY(QTest::qWaitFor([&] { return m.isNull(); }, 5000));
}

void TestMdiFrm::unsavedStepTableIsReported()
{
    SimUdpSupply supply;
    QVERIFY(supply.listen());
    auto* prompter = new ScriptedPrompter;
    Prompter::install(std::unique_ptr<Prompter>(prompter));
    Shell s;
    QVERIFY(s.open(supply.port()));
    QVERIFY(s.openSingle());
    // The step table's store table is gone: the save at shut-down fails.
    QVERIFY(s.f.store->db().exec(QStringLiteral("DROP TABLE \"E_\"")));
    QVERIFY(s.closeSingle());
    const QStringList notices = prompter->texts(QStringLiteral("notice"));
    Prompter::install(nullptr);
    QCOMPARE(notices.size(), 1);
    QVERIFY2(notices.first().startsWith(QLatin1String("The step table could not be saved: ")), qPrintable(notices.first()));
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
        s.window->findChild<QAction*>(QStringLiteral("MnuSC_M"))->setEnabled(enabledBefore);
        emit s.window->findChild<QMenu*>(QStringLiteral("MnuSC"))->aboutToShow();
        QCOMPARE(s.window->findChild<QAction*>(QStringLiteral("MnuSC_M"))->isEnabled(), enabledAfter);
    }
    // "Single" is not touched by the menu.
    QVERIFY(s.window->findChild<QAction*>(QStringLiteral("MnuSC_S"))->isEnabled());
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
    QCOMPARE(NamedControl<QLabel>(c, QStringLiteral("StatusBar1Panel(4)"))->text(), QStringLiteral("MaxV : 16V"));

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
    s.window->findChild<QAction*>(QStringLiteral("MnuSet_Comm"))->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(answered, 5000);
    QVERIFY(QTest::qWaitFor([&] { return identified.count() > 0; }, 5000));
    QVERIFY(c->connected());
    QCOMPARE(CountReceived(second, QStringLiteral("GALL")), 1);
    QCOMPARE(NamedControl<QLabel>(c, QStringLiteral("StatusBar1Panel(4)"))->text(), QStringLiteral("MaxV : 27V"));
    QCOMPARE(s.f.setting(QStringLiteral("Remote_Port")), QString::number(second.port()));
    QCOMPARE(s.f.setting(QStringLiteral("Remote_IP")), QStringLiteral("127.0.0.1"));
    const int firstLines = int(first.received().size());
    QTRY_VERIFY_WITH_TIMEOUT(CountReceived(second, QStringLiteral("GETD")) > 0, 5000);
    QCOMPARE(int(first.received().size()), firstLines);
}

void TestMdiFrm::portSetupSetsTheMultiLocalPort()
{
    SimUdpSupply supply;
    QVERIFY(supply.listen());
    Shell s;
    QVERIFY(s.open(supply.port()));
    const quint16 wanted = [] {
        QUdpSocket probe;
        probe.bind(QHostAddress::AnyIPv4, 0);
        return probe.localPort();
    }();
    QVERIFY(wanted != 0);
    auto* prompter = new ScriptedPrompter;
    Prompter::install(std::unique_ptr<Prompter>(prompter));

    // A port out of range is refused with a message and the dialog stays;
    // then the free port, "OK".
    QStringList shown;
    QTimer answer;
    answer.setInterval(20);
    QObject::connect(&answer, &QTimer::timeout, s.window.get(), [&] {
        auto* dialog = s.window->findChild<SetCommFrm*>();
        if (!dialog || !dialog->isVisible())
            return;
        auto* local = dialog->findChild<QLineEdit*>(QStringLiteral("TxtMultiLocalPort"));
        QVERIFY(local);
        shown << local->text();
        local->setText(shown.size() == 1 ? QStringLiteral("70000") : QString::number(wanted));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("CmdOK")), Qt::LeftButton);
        if (shown.size() == 2)
            answer.stop();
    });
    answer.start();
    s.window->findChild<QAction*>(QStringLiteral("MnuSet_Comm"))->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 2, 5000);
    QCOMPARE(shown.first(), QStringLiteral("4001"));
    QTRY_COMPARE_WITH_TIMEOUT(s.f.setting(QStringLiteral("MultiLocal_port")), QString::number(wanted), 5000);
    const QStringList notices = prompter->texts(QStringLiteral("notice"));
    Prompter::install(nullptr);
    QCOMPARE(notices.size(), 1);
    QVERIFY2(notices.first().contains(QLatin1String("70000")), qPrintable(notices.first()));

    // The multi console binds that port when it opens.
    s.window->findChild<QMenu*>(QStringLiteral("MnuSC"))->popup(QPoint(0, 0));
    s.window->findChild<QMenu*>(QStringLiteral("MnuSC"))->hide();
    s.window->findChild<QAction*>(QStringLiteral("MnuSC_M"))->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(s.f.shared.MultiFrmOpen, 5000);
    QCOMPARE(s.window->multiConsole()->session().localPort(), wanted);
    QUdpSocket other;
    QTRY_VERIFY_WITH_TIMEOUT(!other.bind(QHostAddress::AnyIPv4, wanted, QUdpSocket::DontShareAddress), 5000);
    QPointer<MultiFrm> m = s.window->multiConsole();
    m->parentWidget()->close();
    QTRY_VERIFY_WITH_TIMEOUT(m.isNull(), 5000);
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

// A second instance on the store of a running one says which process holds
// it and ends without touching the store; once the first is gone (even
// killed, leaving its lock behind), the store opens again.
void TestMdiFrm::secondInstanceOnOneStoreLeavesItAlone()
{
    QTemporaryDir dir;
    const QString store = dir.filePath(QLatin1String(StoreFileName));
    const std::unique_ptr<QProcess> first = StartApplication(dir.path());
    QVERIFY2(WaitForReady(*first), first->readAllStandardError().constData());
    QVERIFY(QFileInfo::exists(store) && QFileInfo::exists(dir.filePath("KRN.DB.lock")));
    const auto storeState = [&] {
        QFile file(store);
        return file.open(QIODevice::ReadOnly) ? file.readAll() + QFileInfo(store).lastModified().toString(Qt::ISODateWithMs).toLatin1()
                                              : QByteArray();
    };
    // Paused, the first instance writes nothing while the second runs: any
    // change to the folder is the second one's.
    const pid_t firstPid = pid_t(first->processId());
    ::kill(firstPid, SIGSTOP);
    const QByteArray before = storeState();
    const QStringList entries = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);

    const std::unique_ptr<QProcess> second = StartApplication(dir.path());
    QVERIFY(second->waitForStarted(5000));
    if (!second->waitForFinished(30000)) {
        second->kill();
        second->waitForFinished();
        ::kill(firstPid, SIGCONT);
        QFAIL("the second instance ran on");
    }
    const QString error = QString::fromLocal8Bit(second->readAllStandardError());
    QCOMPARE(second->exitCode(), 1);
    QVERIFY2(error.contains(QStringLiteral("in use by another running instance")), qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("process %1 ").arg(first->processId())), qPrintable(error));
    QCOMPARE(storeState(), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), entries);
    ::kill(firstPid, SIGCONT);
    QCOMPARE(first->state(), QProcess::Running);

    // Killed, the first leaves its lock; the next instance takes it over.
    ::kill(pid_t(first->processId()), SIGKILL);
    first->waitForFinished(5000);
    QVERIFY(QFileInfo::exists(dir.filePath("KRN.DB.lock")));
    const std::unique_ptr<QProcess> third = StartApplication(dir.path());
    QVERIFY(third->waitForStarted(5000));
    QVERIFY2(WaitForReady(*third), qPrintable(third->readAllStandardError()));
    ::kill(pid_t(third->processId()), SIGTERM);
    QVERIFY(third->waitForFinished(30000));
    QCOMPARE(third->exitCode(), 0);
}

// SIGTERM or SIGINT while the program still starts (its lock taken, the
// store's key still being derived): it finishes starting, then closes as
// the operator would and exits 0, instead of dying half-way; the store
// opens again afterwards.
void TestMdiFrm::terminationDuringStartUpEndsCleanly_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void TestMdiFrm::terminationDuringStartUpEndsCleanly()
{
    QFETCH(int, signal);
    QTemporaryDir dir;
    const std::unique_ptr<QProcess> app = StartApplication(dir.path());
    QVERIFY(app->waitForStarted(5000));
    // The lock is taken after the signals are caught and before the store opens.
    QVERIFY(QTest::qWaitFor([&] { return QFileInfo::exists(dir.filePath("KRN.DB.lock")); }, 30000));
    ::kill(pid_t(app->processId()), signal);
    QVERIFY(app->waitForFinished(30000));
    QCOMPARE(app->exitStatus(), QProcess::NormalExit);
    QVERIFY2(app->exitCode() == 0, app->readAllStandardError().constData());
    const std::unique_ptr<QProcess> again = StartApplication(dir.path());
    QVERIFY2(WaitForReady(*again), again->readAllStandardError().constData());
    ::kill(pid_t(again->processId()), SIGTERM);
    QVERIFY(again->waitForFinished(30000));
    QCOMPARE(again->exitCode(), 0);
}

// Closing the main window, SIGTERM and SIGINT end the program also when the
// console never identified a supply, whose shut-down then finishes at once
// (inside the main window's own close). Each ending runs in its own process,
// several at once: whether the poll held the link at that moment decided it.
void TestMdiFrm::endsWhenNoSupplyWasIdentified()
{
    const QStringList hows{QStringLiteral("close"),   QStringLiteral("close-later"), QStringLiteral("SIGTERM"),
                           QStringLiteral("SIGTERM-later"), QStringLiteral("SIGINT")};
    constexpr int rounds = 2;
    std::vector<std::unique_ptr<QProcess>> runs;
    for (int round = 0; round < rounds; ++round) {
        for (const QString& how : hows) {
            auto run = std::make_unique<QProcess>();
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            env.insert(QLatin1String(kShellChild), how);
            run->setProcessEnvironment(env);
            run->setProcessChannelMode(QProcess::SeparateChannels);
            run->start(QCoreApplication::applicationFilePath(), {});
            runs.push_back(std::move(run));
        }
    }
    QStringList failures;
    const QDeadlineTimer deadline(40000); // all of them, however slow the machine
    for (size_t i = 0; i < runs.size(); ++i) {
        QProcess& run = *runs[i];
        const QString how = hows[int(i % hows.size())];
        if (!run.waitForStarted(int(qMax<qint64>(1, deadline.remainingTime())))) {
            failures << how + QLatin1String(": did not start: ") + run.errorString();
            continue;
        }
        if (!run.waitForFinished(int(qMax<qint64>(1, deadline.remainingTime())))) {
            run.kill();
            run.waitForFinished();
            failures << how + QLatin1String(": the program ran on");
            continue;
        }
        const QByteArray out = run.readAllStandardOutput().trimmed();
        if (run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0 || out != "identified 0")
            failures << QStringLiteral("%1: exit code %2, printed \"%3\"")
                            .arg(how, QString::number(run.exitCode()), QString::fromLatin1(out));
    }
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1String("; "))));
}

// The console runs its activation ("GALL" again) each time it becomes the
// active child window again, and only once at its first showing.
void TestMdiFrm::activationRunsEachTimeTheConsoleIsActiveAgain()
{
    SimUdpSupply supply;
    QVERIFY(supply.listen());
    Shell s;
    QVERIFY(s.open(supply.port()));
    MainFrm* c = s.openSingle();
    QVERIFY(c);
    QVERIFY(c->connected());
    auto* sub = qobject_cast<QMdiSubWindow*>(c->parentWidget());
    QVERIFY(sub);
    auto* area = s.window->findChild<QMdiArea*>(QStringLiteral("MDIArea"));
    QVERIFY(area);
    QSignalSpy ticks(c, &MainFrm::tickDone);
    QVERIFY(QTest::qWaitFor([&] { return ticks.count() >= 2; }, 5000));
    QCOMPARE(CountReceived(supply, QStringLiteral("GALL")), 1);

    QMdiSubWindow* other = area->addSubWindow(new QWidget);
    other->show();
    for (int round = 1; round <= 2; ++round) {
        area->setActiveSubWindow(other);
        QCOMPARE(area->activeSubWindow(), other);
        ticks.clear();
        QVERIFY(QTest::qWaitFor([&] { return ticks.count() >= 2; }, 5000));
        QCOMPARE(CountReceived(supply, QStringLiteral("GALL")), round);

        QSignalSpy identified(c, &MainFrm::identified);
        area->setActiveSubWindow(sub);
        QCOMPARE(area->activeSubWindow(), sub);
        QVERIFY(QTest::qWaitFor([&] { return identified.count() > 0; }, 5000));
        QVERIFY(c->connected());
        ticks.clear();
        QVERIFY(QTest::qWaitFor([&] { return ticks.count() >= 2; }, 5000));
        QCOMPARE(CountReceived(supply, QStringLiteral("GALL")), round + 1);
    }
    delete other;
}

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    if (qEnvironmentVariableIsSet(kShellChild))
        return RunShellChild(qEnvironmentVariable(kShellChild));
    TestMdiFrm tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "test_mdifrm.moc"
