// The GUI while krn-benchd holds the bench of its store: the "Multi" entry
// opens no console, says in plain words who has the bench and offers the
// history window, which reads the service's growing recording; once the
// service has gone, the entry opens the console again. The single supply
// has one owner too: the GUI's "Single" entry or krn-benchd --single.
#include <QtTest>

#include "ui/prompter.h"
#include "app/mdifrm.h"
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
        window.MnuSC_M->trigger();
        QVERIFY(QTest::qWaitFor([&] { return !prompter->texts(QStringLiteral("question")).isEmpty(); }, 5000));
        const QString notice = prompter->texts(QStringLiteral("question")).constFirst();
        QVERIFY2(notice.contains(QLatin1String("bench service")) &&
                     notice.contains(QString::number(f.service.processId())),
                 qPrintable(notice));
        QVERIFY(!window.multiConsole());
        QVERIFY(window.MnuSC_M->isEnabled());
        // Yes (the scripted answer) opens the history window.
        QVERIFY(QTest::qWaitFor([&] { return window.historyWindow() != nullptr; }, 5000));

        f.signal(SIGTERM);
        QVERIFY(f.waitForEnd());
        QCOMPARE(f.service.exitCode(), 0);
        window.MnuSC_M->trigger();
        QVERIFY(window.multiConsole());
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
        window.MnuSC_S->trigger();
        QVERIFY(QTest::qWaitFor([&] { return !prompter->texts(QStringLiteral("notice")).isEmpty(); }, 5000));
        const QString notice = prompter->texts(QStringLiteral("notice")).constFirst();
        QVERIFY2(notice.contains(QLatin1String("krn-benchd")) && notice.contains(QString::number(f.service.processId())),
                 qPrintable(notice));
        QVERIFY(!window.singleConsole());
        QVERIFY(window.MnuSC_S->isEnabled());
        f.signal(SIGTERM);
        QVERIFY(f.waitForEnd());
        QCOMPARE(f.service.exitCode(), 0);

        window.MnuSC_S->trigger();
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
