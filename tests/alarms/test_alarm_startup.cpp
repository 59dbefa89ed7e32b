// "krn-control --import-alarms FILE" as an unattended set-up runs it: a good
// file becomes the stored rules before the window opens; a bad one is
// refused on stderr with its line and reason, the stored rules stay as they
// were and the program ends with a non-zero code.
#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "../app/app_process.h"
#include "alarm_fixture.h"
#include "alarms/alarm_rules_json.h"
#include "alarms/alarm_rules_store.h"
#include "store/store.h"
#include "store/store_location.h"

namespace {

// The stored rules, read without writing anything (the program may have
// the store open).
QList<AlarmRule> StoredRules(const QString& storeDir, QString* error)
{
    Database db;
    if (StoreResult r = db.open(QDir(storeDir).filePath(QLatin1String(StoreFileName)), Database::OpenMode::ExistingOnly); !r) {
        *error = r.error;
        return {};
    }
    db.setKey(QByteArray(DefaultStorePassword));
    return ReadStoredRules(db, error);
}

} // namespace

class TestAlarmStartup : public QObject {
    Q_OBJECT
private slots:
    void badFileIsRefusedAndNothingChanges_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("stderrHas");
        QTest::newRow("unknown field")
            << QByteArray("{\"version\": 1,\n \"rules\": [\n  {\"name\": \"a\", \"kind\": \"voltage_high\", \"limit\": 1,\n"
                          "   \"colour\": \"red\"}]}\n")
            << "line 4: unknown field \"colour\"";
        QTest::newRow("bad JSON") << QByteArray("{\"version\": 1,\n \"rules\": [\n  {\"name\": }]}\n") << "line 3: not JSON";
        QTest::newRow("no such file") << QByteArray() << "rules.json";
    }
    void badFileIsRefusedAndNothingChanges()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, stderrHas);
        QTemporaryDir dir;
        {
            OpenStoreResult opened = OpenStore(dir.path(), QLatin1String(DefaultStorePassword));
            QVERIFY(opened.store);
        }
        QString error;
        const QList<AlarmRule> before = StoredRules(dir.path(), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const QString rules = dir.filePath(QStringLiteral("rules.json"));
        if (!file.isEmpty())
            QVERIFY(!WriteTestFile(dir.path(), QStringLiteral("rules.json"), file).isEmpty());

        const std::unique_ptr<QProcess> app = StartApplication(dir.path(), {QStringLiteral("--import-alarms"), rules});
        QVERIFY(app->waitForFinished(15000));
        QCOMPARE(app->exitStatus(), QProcess::NormalExit);
        QCOMPARE(app->exitCode(), 1);
        const QString stderrText = QString::fromLocal8Bit(app->readAllStandardError());
        QVERIFY2(stderrText.contains(stderrHas), qPrintable(stderrText));
        QVERIFY2(stderrText.contains(QStringLiteral("the stored alarm rules are unchanged")), qPrintable(stderrText));
        QCOMPARE(StoredRules(dir.path(), &error), before);
    }

    void goodFileBecomesTheStoredRules()
    {
        QTemporaryDir dir;
        AlarmRule r;
        r.name = QStringLiteral("hot");
        r.kind = AlarmKind::PowerHigh;
        r.limit = 40;
        r.severity = AlarmSeverity::Critical;
        const QString rules = dir.filePath(QStringLiteral("rules.json"));
        QVERIFY(!WriteTestFile(dir.path(), QStringLiteral("rules.json"), WriteAlarmRules({r})).isEmpty());
        const std::unique_ptr<QProcess> app = StartApplication(dir.path(), {QStringLiteral("--import-alarms=") + rules});
        QVERIFY(app->waitForStarted(5000));
        QString error;
        const bool stored = QTest::qWaitFor([&] { return StoredRules(dir.path(), &error) == QList<AlarmRule>{r}; }, 10000);
        // It runs on with its window; the test only wanted the start-up.
        app->kill();
        app->waitForFinished(10000);
        QVERIFY2(stored, qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(TestAlarmStartup)
#include "test_alarm_startup.moc"
