// The main window's alarm entries: the count on its status bar, the alarm
// list it opens, and the rules dialog, whose edits, imports and exports
// change the stored and used rules only when every rule is good.
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QSpinBox>
#include <QtTest>

#include "alarm_fixture.h"
#include "alarms/alarm_engine.h"
#include "alarms/alarm_rules_store.h"
#include "app/alarm_rules_dialog.h"
#include "app/alarmfrm.h"
#include "ui/prompter.h"
#include "app/mdifrm.h"
#include "store/shared_state.h"
#include "store/store.h"
#include "store/store_location.h"

class TestAlarmWindows : public QObject {
    Q_OBJECT
private:
    QTemporaryDir dir_;
    std::unique_ptr<Store> store_;
    ScriptedPrompter* prompter_ = nullptr;

    QString writeFile(const QString& name, const QByteArray& bytes) { return WriteTestFile(dir_.path(), name, bytes); }

private slots:
    void initTestCase()
    {
        // No desktop here: notifications fall back to the window's status bar.
        qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray("unix:path=") + QFile::encodeName(dir_.filePath("no-bus")));
    }
    void init()
    {
        OpenStoreResult opened = OpenStore(dir_.path(), QLatin1String(DefaultStorePassword));
        QVERIFY2(opened.store, qPrintable(opened.error));
        store_ = std::move(opened.store);
        auto p = std::make_unique<ScriptedPrompter>();
        prompter_ = p.get();
        Prompter::install(std::move(p));
    }
    void cleanup()
    {
        Prompter::install(nullptr);
        store_.reset();
        QFile::remove(dir_.filePath(QLatin1String(StoreFileName)));
    }

    void mainWindowCountsAndListsAlarms()
    {
        SharedState shared;
        MDIFrm window(*store_, shared);
        window.show();
        QCOMPARE(shared.alarms, &window.alarms());
        QCOMPARE(window.alarms().rules(), ReadStoredRules(store_->db()));
        QCOMPARE(window.findChild<QLabel*>(QStringLiteral("AlarmCount"))->text(), QStringLiteral("Alarms: 0"));

        AlarmRule over;
        over.name = QStringLiteral("over-v");
        over.kind = AlarmKind::VoltageHigh;
        over.limit = 10;
        window.alarms().setRules({over});
        const int s = window.alarms().supply(QStringLiteral("slot-05"));
        window.alarms().reading(s, 1000, true, 12, 1);
        QCOMPARE(window.findChild<QLabel*>(QStringLiteral("AlarmCount"))->text(), QStringLiteral("Alarms: 1 (1 not acknowledged)"));
        QTRY_COMPARE_WITH_TIMEOUT(window.statusBar()->currentMessage(),
                                  QStringLiteral("Alarm over-v on slot-05: voltage_high 12 V (warning)"), 5000);

        window.findChild<QAction*>(QStringLiteral("MnuAlarm_List"))->trigger();
        AlarmFrm* list = window.alarmList();
        QVERIFY(list && list->isVisible());
        QCOMPARE(list->objectName(), QStringLiteral("AlarmFrm"));
        QCOMPARE(list->findChild<QTableWidget*>(QStringLiteral("AlarmGrid"))->rowCount(), 1);
        QCOMPARE(list->findChild<QTableWidget*>(QStringLiteral("AlarmGrid"))->item(0, 1)->text(), QStringLiteral("slot-05"));
        QTest::mouseClick(list->findChild<QPushButton*>(QStringLiteral("CmdAckAll")), Qt::LeftButton);
        QCOMPARE(window.findChild<QLabel*>(QStringLiteral("AlarmCount"))->text(), QStringLiteral("Alarms: 1"));
        window.alarms().reading(s, 2000, true, 9, 1);
        QCOMPARE(window.findChild<QLabel*>(QStringLiteral("AlarmCount"))->text(), QStringLiteral("Alarms: 0"));
        QCOMPARE(list->findChild<QTableWidget*>(QStringLiteral("AlarmGrid"))->item(0, 4)->text().left(7), QStringLiteral("cleared"));
    }

    // Critical first everywhere: a chattering warning raised after a
    // critical alarm neither replaces its notice in the status bar nor
    // goes above it in the list; the guidance shows with it. Shelved from
    // the list, the warning stays listed and is not told again.
    void criticalAlarmsComeFirstAndShelvingQuietsTheList()
    {
        SharedState shared;
        MDIFrm window(*store_, shared);
        window.show();
        AlarmRule hot;
        hot.name = QStringLiteral("hot");
        hot.kind = AlarmKind::CurrentHigh;
        hot.limit = 3;
        hot.severity = AlarmSeverity::Critical;
        hot.guidance = QStringLiteral("check the DUT's fan");
        AlarmRule warm;
        warm.name = QStringLiteral("warm");
        warm.kind = AlarmKind::VoltageHigh;
        warm.limit = 5;
        warm.deadband = 0; // chatters
        window.alarms().setRules({hot, warm});
        AlarmEngine& engine = window.alarms();
        const int s1 = engine.supply(QStringLiteral("slot-01"));
        const int s2 = engine.supply(QStringLiteral("slot-02"));
        engine.reading(s1, BenchNowMs(), true, 1, 4);
        const QString critical = QStringLiteral("Alarm hot on slot-01: current_high 4 A (critical) - check the DUT's fan");
        QTRY_COMPARE_WITH_TIMEOUT(window.statusBar()->currentMessage(), critical, 5000);
        for (int k = 0; k < 4; ++k) {
            engine.reading(s2, BenchNowMs(), true, 5.01, 1);
            QCoreApplication::processEvents();
            engine.reading(s2, BenchNowMs(), true, 4.99, 1);
            QCoreApplication::processEvents();
        }
        engine.reading(s2, BenchNowMs(), true, 5.01, 1);
        QCoreApplication::processEvents();
        QCOMPARE(window.statusBar()->currentMessage(), critical);

        window.findChild<QAction*>(QStringLiteral("MnuAlarm_List"))->trigger();
        AlarmFrm* list = window.alarmList();
        QVERIFY(list);
        QCOMPARE(list->findChild<QTableWidget*>(QStringLiteral("AlarmGrid"))->item(0, 1)->text(), QStringLiteral("slot-01"));
        QCOMPARE(list->findChild<QTableWidget*>(QStringLiteral("AlarmGrid"))->item(0, 5)->text(), QStringLiteral("check the DUT's fan"));
        QCOMPARE(list->findChild<QTableWidget*>(QStringLiteral("AlarmGrid"))->item(1, 1)->text(), QStringLiteral("slot-02"));
        QVERIFY(list->findChild<QTableWidget*>(QStringLiteral("AlarmGrid"))->item(1, 4)->text().startsWith(QStringLiteral("active")));
        list->findChild<QTableWidget*>(QStringLiteral("AlarmGrid"))->selectRow(1);
        QVERIFY(list->findChild<QPushButton*>(QStringLiteral("CmdShelveAlarm"))->isEnabled());
        list->findChild<QSpinBox*>(QStringLiteral("TxtShelveMinutes"))->setValue(30);
        QTest::mouseClick(list->findChild<QPushButton*>(QStringLiteral("CmdShelveAlarm")), Qt::LeftButton);
        QVERIFY2(list->findChild<QTableWidget*>(QStringLiteral("AlarmGrid"))->item(1, 4)->text().contains(QStringLiteral("shelved until")),
                 qPrintable(list->findChild<QTableWidget*>(QStringLiteral("AlarmGrid"))->item(1, 4)->text()));
        const Alarm* warning = engine.alarm(list->alarmIdAt(1));
        QVERIFY(warning && engine.shelved(*warning));
        QCOMPARE(engine.shelvedUntil(*warning) - warning->transitions.back().timeMs >= 30 * 60 * 1000 - 5000, true);
    }

    void rulesDialogChangesNothingUnlessEveryRuleIsGood()
    {
        AlarmEngine engine;
        const QList<AlarmRule> before = ReadStoredRules(store_->db());
        engine.setRules(before);
        AlarmRulesFrm dialog(*store_, engine);
        dialog.show();

        // An edit with a typo is refused at its line, and the cursor goes there.
        QString text = dialog.findChild<QPlainTextEdit*>(QStringLiteral("TxtAlarmRules"))->toPlainText();
        text.replace(QStringLiteral("\"debounce\""), QStringLiteral("\"debounse\""));
        dialog.findChild<QPlainTextEdit*>(QStringLiteral("TxtAlarmRules"))->setPlainText(text);
        QVERIFY(!dialog.CmdApplyRules_Click());
        QVERIFY2(dialog.findChild<QLabel*>(QStringLiteral("LabRulesStatus"))->text().contains(QStringLiteral("unknown field \"debounse\"")),
                 qPrintable(dialog.findChild<QLabel*>(QStringLiteral("LabRulesStatus"))->text()));
        const int line = dialog.findChild<QPlainTextEdit*>(QStringLiteral("TxtAlarmRules"))->textCursor().blockNumber() + 1;
        QVERIFY(dialog.findChild<QLabel*>(QStringLiteral("LabRulesStatus"))->text().contains(QStringLiteral("line %1:").arg(line)));
        QVERIFY(dialog.findChild<QPlainTextEdit*>(QStringLiteral("TxtAlarmRules"))->textCursor().block().text().contains(QStringLiteral("debounse")));
        QCOMPARE(ReadStoredRules(store_->db()), before);
        QCOMPARE(engine.rules(), before);

        // A bad file is refused with a notice; a good one is stored and used.
        prompter_->setFileNames({writeFile(QStringLiteral("bad.json"), "{\"version\": 1, \"rules\": [}")});
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("CmdImportRules")), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return !prompter_->texts(QStringLiteral("notice")).isEmpty(); }, 5000));
        QVERIFY(prompter_->texts(QStringLiteral("notice")).front().contains(QStringLiteral("line 1: not JSON")));
        QCOMPARE(engine.rules(), before);

        AlarmRule hot;
        hot.name = QStringLiteral("hot");
        hot.kind = AlarmKind::PowerHigh;
        hot.limit = 30;
        prompter_->setFileNames({writeFile(QStringLiteral("good.json"), WriteAlarmRules({hot}))});
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("CmdImportRules")), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return engine.rules() == QList<AlarmRule>{hot}; }, 5000));
        QCOMPARE(ReadStoredRules(store_->db()), QList<AlarmRule>{hot});

        // Export writes the rules in use.
        const QString exported = dir_.filePath(QStringLiteral("out.json"));
        prompter_->setFileNames({exported});
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("CmdExportRules")), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return QFile::exists(exported); }, 5000));
        QFile out(exported);
        QVERIFY(out.open(QIODevice::ReadOnly));
        QCOMPARE(ReadAlarmRules(out.readAll()).rules, QList<AlarmRule>{hot});
    }
};

QTEST_MAIN(TestAlarmWindows)
#include "test_alarm_windows.moc"
