// Alarm rule files and the rules in the store: a file reads back to what was
// written; a bad file is refused with its line and reason and nothing
// changes; the rules live in the store's own table.
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QtTest>

#include "alarm_fixture.h"
#include "alarms/alarm_rules_json.h"
#include "alarms/alarm_rules_store.h"
#include "store/store.h"
#include "store/store_location.h"

namespace {

QList<AlarmRule> SampleRules()
{
    AlarmRule over;
    over.name = QStringLiteral("over-v");
    over.kind = AlarmKind::VoltageHigh;
    over.limit = 15.5;
    over.debounce = 3;
    over.latching = true;
    over.severity = AlarmSeverity::Critical;
    over.action = AlarmAction::OutputOff;
    over.deadband = 0.1;
    over.clearDebounce = 3;
    over.guidance = QStringLiteral("check the DUT's fan");
    AlarmRule drift;
    drift.supply = QStringLiteral("slot-04");
    drift.name = QStringLiteral("drift");
    drift.kind = AlarmKind::Deviation;
    drift.limit = 5;
    drift.percent = true;
    drift.of = DeviationOf::Current;
    drift.forSeconds = 12;
    AlarmRule link;
    link.supply = QStringLiteral("single");
    link.name = QStringLiteral("link");
    link.kind = AlarmKind::LinkLost;
    link.forSeconds = 30;
    link.action = AlarmAction::AllOutputsOff;
    link.enabled = false;
    return {over, drift, link};
}

const char kGoodHead[] = "{\n  \"version\": 1,\n  \"rules\": [\n";

} // namespace

class TestAlarmRules : public QObject {
    Q_OBJECT
private slots:
    void fileReadsBackToTheSameRules()
    {
        const QByteArray json = WriteAlarmRules(SampleRules());
        const AlarmRulesRead read = ReadAlarmRules(json);
        QVERIFY2(read.ok, qPrintable(read.message()));
        QCOMPARE(read.rules, SampleRules());
        // Defaults fill what a short rule leaves out.
        const AlarmRulesRead shortForm =
            ReadAlarmRules(R"({"version": 1, "rules": [{"name": "hot", "kind": "power_high", "limit": 40}]})");
        QVERIFY2(shortForm.ok, qPrintable(shortForm.message()));
        QCOMPARE(shortForm.rules.size(), 1);
        QCOMPARE(shortForm.rules[0].supply, QStringLiteral("*"));
        QCOMPARE(shortForm.rules[0].debounce, 1);
        QCOMPARE(shortForm.rules[0].action, AlarmAction::Notify);
        QCOMPARE(shortForm.rules[0].deadband, -1.0); // the kind's default
        QCOMPARE(shortForm.rules[0].clearDebounce, 1);
        QVERIFY(shortForm.rules[0].guidance.isEmpty());
        // What a rule leaves at its default is not written.
        QVERIFY(!WriteAlarmRules(shortForm.rules).contains("deadband"));
        QVERIFY(!WriteAlarmRules(shortForm.rules).contains("guidance"));
    }

    // Rule lines start at line 4 in these files.
    void badFilesAreRefusedWithLineAndReason_data()
    {
        QTest::addColumn<QByteArray>("rules");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("reason");
        QTest::newRow("bad JSON") << QByteArray("    {\"name\": \"a\", \"kind\": \"voltage_high\", \"limit\": 1,},\n") << 4
                                  << "not JSON";
        QTest::newRow("unknown field")
            << QByteArray("    {\"name\": \"a\", \"kind\": \"voltage_high\",\n     \"limt\": 1}\n") << 5
            << "unknown field \"limt\"";
        QTest::newRow("repeated field")
            << QByteArray("    {\"name\": \"a\", \"kind\": \"voltage_high\", \"limit\": 1,\n     \"limit\": 2}\n") << 5
            << "field \"limit\" appears twice";
        QTest::newRow("wrong type")
            << QByteArray("    {\"name\": \"a\", \"kind\": \"voltage_high\", \"limit\": 1},\n"
                          "    {\"name\": \"b\", \"kind\": \"current_low\", \"limit\": \"0.5\"}\n")
            << 5 << "\"limit\" must be a number, not text";
        QTest::newRow("unknown kind") << QByteArray("    {\"name\": \"a\", \"kind\": \"voltage_higher\", \"limit\": 1}\n")
                                      << 4 << "unknown kind";
        QTest::newRow("kind without its limit") << QByteArray("    {\"name\": \"a\", \"kind\": \"power_high\"}\n") << 4
                                                << "needs \"limit\"";
        QTest::newRow("field the kind has not")
            << QByteArray("    {\"name\": \"a\", \"kind\": \"link_lost\",\n     \"for_s\": 5,\n     \"percent\": true}\n")
            << 6 << "only a deviation rule";
        QTest::newRow("debounce not whole")
            << QByteArray("    {\"name\": \"a\", \"kind\": \"voltage_high\", \"limit\": 1,\n     \"debounce\": 2.5}\n") << 5
            << "debounce must be a whole number";
        QTest::newRow("negative limit")
            << QByteArray("    {\"name\": \"a\",\n     \"kind\": \"voltage_low\",\n     \"limit\": -1}\n") << 6
            << "limit must be a number from 0";
        QTest::newRow("no such supply")
            << QByteArray("    {\"name\": \"a\", \"kind\": \"voltage_high\", \"limit\": 1,\n     \"supply\": \"slot-32\"}\n")
            << 5 << "supply \"slot-32\"";
        QTest::newRow("name with a blank") << QByteArray("    {\"name\": \"a b\", \"kind\": \"voltage_high\", \"limit\": 1}\n")
                                           << 4 << "a rule name is";
        QTest::newRow("name ending in a newline")
            << QByteArray("    {\"name\": \"a\\n\", \"kind\": \"voltage_high\", \"limit\": 1}\n") << 4 << "a rule name is";
        QTest::newRow("supply ending in a newline")
            << QByteArray("    {\"name\": \"a\", \"kind\": \"voltage_high\", \"limit\": 1,\n     \"supply\": \"slot-01\\n\"}\n")
            << 5 << "supply \"slot-01\\n\"";
        QTest::newRow("deadband the kind has not")
            << QByteArray("    {\"name\": \"a\", \"kind\": \"link_lost\",\n     \"deadband\": 1}\n") << 5
            << "a link_lost rule has no \"deadband\"";
        QTest::newRow("negative deadband")
            << QByteArray("    {\"name\": \"a\", \"kind\": \"voltage_high\", \"limit\": 1,\n     \"deadband\": -0.1}\n") << 5
            << "deadband must be a number from 0";
        QTest::newRow("clear debounce 0")
            << QByteArray("    {\"name\": \"a\", \"kind\": \"voltage_high\", \"limit\": 1,\n     \"clear_debounce\": 0}\n") << 5
            << "clear_debounce must be a whole number";
        QTest::newRow("guidance of two lines")
            << QByteArray("    {\"name\": \"a\", \"kind\": \"voltage_high\", \"limit\": 1,\n     \"guidance\": \"a\\nb\"}\n") << 5
            << "guidance must be one line";
        QTest::newRow("two rules of one name")
            << QByteArray("    {\"name\": \"a\", \"kind\": \"voltage_high\", \"limit\": 1},\n"
                          "    {\"name\": \"a\", \"kind\": \"current_high\", \"limit\": 1}\n")
            << 5 << "a second rule \"a\"";
        QTest::newRow("rule not an object") << QByteArray("    \"voltage_high\"\n") << 4 << "a rule must be an object";
    }
    void badFilesAreRefusedWithLineAndReason()
    {
        QFETCH(QByteArray, rules);
        QFETCH(int, line);
        QFETCH(QString, reason);
        const AlarmRulesRead read = ReadAlarmRules(QByteArray(kGoodHead) + rules + "  ]\n}\n");
        QVERIFY(!read.ok);
        QVERIFY(read.rules.isEmpty());
        QCOMPARE(read.line, line);
        QVERIFY2(read.reason.contains(reason), qPrintable(read.reason));
        QVERIFY(read.message().startsWith(QStringLiteral("line %1: ").arg(line)));
    }

    void badTopLevelIsRefused_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("reason");
        QTest::newRow("unknown top field") << QByteArray("{\"version\": 1,\n \"rules\": [],\n \"owner\": \"x\"}") << 3
                                           << "unknown field \"owner\"";
        QTest::newRow("no version") << QByteArray("{\"rules\": []}") << 1 << "\"version\" must be 1";
        QTest::newRow("other version") << QByteArray("{\"version\": 2, \"rules\": []}") << 1 << "\"version\" must be 1";
        QTest::newRow("rules not a list") << QByteArray("{\"version\": 1,\n \"rules\": {}}") << 2 << "must be a list";
        QTest::newRow("a list") << QByteArray("[]") << 1 << "one JSON object";
        QTest::newRow("empty") << QByteArray("") << 1 << "not JSON";
    }
    void badTopLevelIsRefused()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, line);
        QFETCH(QString, reason);
        const AlarmRulesRead read = ReadAlarmRules(json);
        QVERIFY(!read.ok);
        QCOMPARE(read.line, line);
        QVERIFY2(read.reason.contains(reason), qPrintable(read.reason));
    }

    // The rules live in the store's table; an import replaces them only
    // when the whole file is good.
    void importReplacesStoredRulesOnlyWhenTheFileIsGood()
    {
        QTemporaryDir dir;
        OpenStoreResult opened = OpenStore(dir.path(), QLatin1String(DefaultStorePassword));
        QVERIFY2(opened.store, qPrintable(opened.error));
        Database& db = opened.store->db();
        const QList<AlarmRule> defaults = ReadStoredRules(db);
        QCOMPARE(defaults.size(), 2); // a new store's defaults
        QCOMPARE(defaults[0].kind, AlarmKind::LinkLost);

        const auto writeFile = [&](const QString& name, const QByteArray& bytes) {
            return WriteTestFile(dir.path(), name, bytes);
        };
        const AlarmRulesRead good = ImportRulesFile(db, writeFile(QStringLiteral("good.json"), WriteAlarmRules(SampleRules())));
        QVERIFY2(good.ok, qPrintable(good.message()));
        QCOMPARE(ReadStoredRules(db), SampleRules());

        QByteArray bad = WriteAlarmRules(SampleRules());
        bad.replace("\"debounce\": 3", "\"debounce\": 3, \"colour\": \"red\"");
        const AlarmRulesRead refused = ImportRulesFile(db, writeFile(QStringLiteral("bad.json"), bad));
        QVERIFY(!refused.ok);
        QVERIFY2(refused.reason.contains(QStringLiteral("unknown field \"colour\"")), qPrintable(refused.reason));
        QVERIFY(refused.line > 1);
        QCOMPARE(ReadStoredRules(db), SampleRules());

        const AlarmRulesRead missing = ImportRulesFile(db, dir.filePath(QStringLiteral("none.json")));
        QVERIFY(!missing.ok);
        QCOMPARE(ReadStoredRules(db), SampleRules());

        // The table survives a reopening of the store.
        opened.store.reset();
        OpenStoreResult again = OpenStore(dir.path(), QLatin1String(DefaultStorePassword));
        QVERIFY2(again.store, qPrintable(again.error));
        QCOMPARE(ReadStoredRules(again.store->db()), SampleRules());
    }
};

QTEST_GUILESS_MAIN(TestAlarmRules)
#include "test_alarm_rules.moc"
