// The GUI while krn-benchd holds the bench of its store: the "Multi" entry
// opens no console, says in plain words who has the bench and offers the
// history window, which reads the service's growing recording; once the
// service has gone, the entry opens the console again.
#include <QtTest>

#include "ui/prompter.h"
#include "app/mdifrm.h"
#include "store/shared_state.h"
#include "tests/service/benchd_fixture.h"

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
        QVERIFY(QTest::qWaitFor([&] { return !prompter->texts(QStringLiteral("question")).isEmpty(); }, 3000));
        const QString notice = prompter->texts(QStringLiteral("question")).constFirst();
        QVERIFY2(notice.contains(QLatin1String("bench service")) &&
                     notice.contains(QString::number(f.service.processId())),
                 qPrintable(notice));
        QVERIFY(!window.multiConsole());
        QVERIFY(window.MnuSC_M->isEnabled());
        // Yes (the scripted answer) opens the history window.
        QVERIFY(QTest::qWaitFor([&] { return window.historyWindow() != nullptr; }, 3000));

        f.signal(SIGTERM);
        QVERIFY(f.waitForEnd());
        QCOMPARE(f.service.exitCode(), 0);
        window.MnuSC_M->trigger();
        QVERIFY(window.multiConsole());
    }
};

QTEST_MAIN(TestBenchdGui)
#include "test_benchd_gui.moc"
