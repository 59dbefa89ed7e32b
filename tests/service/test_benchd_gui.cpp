// The GUI while krn-benchd holds the bench of its store: the "Multi" entry
// opens no console, says in plain words who has the bench and offers the
// history window, which reads the service's growing recording; once the
// service has gone, the entry opens the console again. The single supply
// has one owner too: the GUI's "Single" entry or krn-benchd --single.
#include <QtTest>

#include "ui/prompter.h"
#include "alarms/alarm_rules_store.h"
#include "app/mdifrm.h"
#include "app/service_alarms.h"
#include "store/shared_state.h"
#include "tests/service/benchd_fixture.h"
#include "tests/service/single_fixture.h"

class TestBenchdGui : public QObject {
    Q_OBJECT
private slots:
    void multiEntryRefusesTheServicesBench()
    {
        auto owned = std::make_unique<ScriptedPrompter>();
        ScriptedPrompter* prompter = owned.get();
        Prompter::install(std::move(owned));
        BenchdFixture f;
        QVERIFY(f.prepare(2));
        QVERIFY2(f.start(f.arguments()), f.log.constData());
        QVERIFY(f.waitForPolls({0, 1}, 1));

        // The service lets the store go once the bench runs: the GUI opens it.
        OpenStoreResult opened = OpenStore(f.dir.path(), QLatin1String(DefaultStorePassword));
        QVERIFY2(opened.store, qPrintable(opened.error));
        SharedState shared;
        MDIFrm window(*opened.store, shared);
        window.setRecordingFolder(f.recordings());
        window.show();
        window.findChild<QAction*>(QStringLiteral("MnuSC_M"))->trigger();
        QVERIFY(QTest::qWaitFor([&] { return !prompter->texts(QStringLiteral("question")).isEmpty(); }, 5000));
        const QString notice = prompter->texts(QStringLiteral("question")).constFirst();
        QVERIFY2(notice.contains(QLatin1String("bench service")) &&
                     notice.contains(QString::number(f.service.processId())),
                 qPrintable(notice));
        QVERIFY(!window.multiConsole());
        QVERIFY(window.findChild<QAction*>(QStringLiteral("MnuSC_M"))->isEnabled());
        // Yes (the scripted answer) opens the history window.
        QVERIFY(QTest::qWaitFor([&] { return window.historyWindow() != nullptr; }, 5000));

        f.signal(SIGTERM);
        QVERIFY(f.waitForEnd());
        QCOMPARE(f.service.exitCode(), 0);
        window.findChild<QAction*>(QStringLiteral("MnuSC_M"))->trigger();
        QVERIFY(window.multiConsole());
    }

    // With a critical alarm open in the service (every output off), the
    // GUI on the same store shows it, and the link the service finds down,
    // from the service's recording; both go once they end there.
    void showsTheServicesAlarmsAndLinks()
    {
        Prompter::install(std::make_unique<ScriptedPrompter>());
        BenchdFixture f;
        QVERIFY(f.prepare(2));
        {
            OpenStoreResult opened = OpenStore(f.dir.path(), QLatin1String(DefaultStorePassword));
            QVERIFY(opened.store);
            AlarmRule hot;
            hot.name = QStringLiteral("hot");
            hot.supply = QStringLiteral("slot-01");
            hot.limit = 1.5; // slot 1 reads 2 V
            hot.severity = AlarmSeverity::Critical;
            hot.action = AlarmAction::AllOutputsOff;
            hot.latching = true; // open until acknowledged, outputs off or not
            AlarmRule lost;
            lost.name = QStringLiteral("lost");
            lost.kind = AlarmKind::LinkLost;
            lost.forSeconds = 600;
            QVERIFY(ReplaceStoredRules(opened.store->db(), {hot, lost}));
        }
        QVERIFY2(f.start(f.arguments()), f.log.constData());
        QVERIFY2(f.waitForLog("alarm hot (voltage_high) raised", 10000), f.log.constData());
        f.supplies[0]->faults().silent = true;

        OpenStoreResult opened = OpenStore(f.dir.path(), QLatin1String(DefaultStorePassword));
        QVERIFY2(opened.store, qPrintable(opened.error));
        SharedState shared;
        MDIFrm window(*opened.store, shared);
        window.setRecordingFolder(f.recordings());
        window.show();
        ServiceAlarmsView* view = window.serviceAlarms();
        QVERIFY(view);
        auto* label = window.findChild<QLabel*>(QStringLiteral("ServiceAlarms"));
        QVERIFY(label);
        QTRY_VERIFY_WITH_TIMEOUT(view->linksDown() == QStringList{"slot-00 no_reply"}, 15000);
        QVERIFY(!label->isHidden());
        const QList<ServiceAlarmsView::OpenAlarm> open = view->openAlarms();
        QVERIFY(!open.isEmpty());
        QCOMPARE(open.front().supply, QStringLiteral("slot-01"));
        QCOMPARE(open.front().rule, QStringLiteral("hot"));
        QCOMPARE(open.front().severity, QStringLiteral("critical"));
        QVERIFY2(label->text().startsWith(QStringLiteral("Bench service: alarms")) && label->text().contains(QStringLiteral("slot-01 hot")),
                 qPrintable(label->text()));

        f.supplies[0]->faults().silent = false;
        QTRY_VERIFY_WITH_TIMEOUT(view->linksDown().isEmpty(), 15000);
        f.signal(SIGTERM);
        QVERIFY(f.waitForEnd());
        QTRY_VERIFY_WITH_TIMEOUT(label->isHidden(), 10000);
    }

    // While the service runs the single supply, "Single" opens no console
    // and names the service; while the console is open, the service stops
    // at start-up naming the GUI; with the console closed it starts.
    void singleSupplyHasOneOwner()
    {
        auto owned = std::make_unique<ScriptedPrompter>();
        ScriptedPrompter* prompter = owned.get();
        Prompter::install(std::move(owned));
        SingleServiceFixture f;
        QVERIFY(f.prepare());
        QVERIFY2(f.start(f.arguments({QStringLiteral("--no-record")})), f.log.constData());
        QVERIFY(QTest::qWaitFor([&] { return f.supply.received().contains(QStringLiteral("GETD")); }, 5000));

        OpenStoreResult opened = OpenStore(f.dir.path(), QLatin1String(DefaultStorePassword));
        QVERIFY2(opened.store, qPrintable(opened.error));
        SharedState shared;
        MDIFrm window(*opened.store, shared);
        window.show();
        window.findChild<QAction*>(QStringLiteral("MnuSC_S"))->trigger();
        QVERIFY(QTest::qWaitFor([&] { return !prompter->texts(QStringLiteral("notice")).isEmpty(); }, 5000));
        const QString notice = prompter->texts(QStringLiteral("notice")).constFirst();
        QVERIFY2(notice.contains(QLatin1String("krn-benchd")) && notice.contains(QString::number(f.service.processId())),
                 qPrintable(notice));
        QVERIFY(!window.singleConsole());
        QVERIFY(window.findChild<QAction*>(QStringLiteral("MnuSC_S"))->isEnabled());
        f.signal(SIGTERM);
        QVERIFY(f.waitForEnd());
        QCOMPARE(f.service.exitCode(), 0);

        window.findChild<QAction*>(QStringLiteral("MnuSC_S"))->trigger();
        QVERIFY(window.singleConsole());
        QProcess refused;
        refused.start(QStringLiteral(KRN_BENCHD), f.arguments({QStringLiteral("--no-record")}));
        QVERIFY(refused.waitForFinished(10000));
        QCOMPARE(refused.exitCode(), 1);
        const QByteArray err = refused.readAllStandardError();
        QVERIFY2(err.contains(QByteArray::number(QCoreApplication::applicationPid())), err.constData());

        // Closed as the operator closes it: its supply is free again.
        QPointer<MainFrm> console = window.singleConsole();
        console->parentWidget()->close();
        QVERIFY(QTest::qWaitFor([&] { return console.isNull(); }, 10000));
        QVERIFY2(f.start(f.arguments({QStringLiteral("--no-record")})), f.log.constData());
        f.signal(SIGTERM);
        QVERIFY(f.waitForEnd());
    }
};

QTEST_MAIN(TestBenchdGui)
#include "test_benchd_gui.moc"
