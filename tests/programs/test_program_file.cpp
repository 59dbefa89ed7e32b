#include <QtTest>

#include "tests/programs/example_program.h"

#include "programs/program_checks.h"
#include "programs/program_file.h"

namespace {

QByteArray WithSteps(const char* steps)
{
    return QByteArray(R"({"name": "p", "supplies": ["single"], "steps": [)") + steps + "]}";
}

} // namespace

class TestProgramFile : public QObject {
    Q_OBJECT
private slots:
    void readsTheExampleAsWritten()
    {
        const ProgramReadResult r = ReadProgram(kExampleProgram);
        QVERIFY2(r.program, qPrintable(r.error));
        const Program& p = *r.program;
        QCOMPARE(p.name, QStringLiteral("burn-in 12 V"));
        QCOMPARE(p.supplies, QStringList({"slot-00", "slot-01", "slot-02"}));
        QVERIFY(p.lockstep);
        QCOMPARE(p.repeat, 3);
        QCOMPARE(p.onStop, ProgramOnStop::Off);
        QCOMPARE(p.steps.size(), 5);
        QCOMPARE(p.steps[0].voltage, std::optional<double>(5.0));
        QCOMPARE(p.steps[0].current, std::optional<double>(1.0));
        QCOMPARE(p.steps[0].output, std::optional<bool>(true));
        QCOMPARE(p.steps[0].holdS, 10.0);
        QCOMPARE(p.steps[1].rampS, 30.0);
        QVERIFY(!p.steps[1].current);
        QVERIFY(!p.steps[1].output);
        QVERIFY(p.steps[3].until);
        QCOMPARE(p.steps[3].until->condition, ProgramCondition::CurrentBelow);
        QCOMPARE(p.steps[3].until->value, 0.1);
        QCOMPARE(p.steps[3].timeoutS, std::optional<double>(600));
        QCOMPARE(p.steps[3].onTimeout, ProgramOnTimeout::Stop);
        QCOMPARE(p.steps[3].line, 11);
        QCOMPARE(p.steps[4].output, std::optional<bool>(false));
    }

    void defaultsAndAll()
    {
        const ProgramReadResult r = ReadProgram(R"({"name":"n","supplies":"all","steps":[{"hold_s":1}]})");
        QVERIFY2(r.program, qPrintable(r.error));
        QVERIFY(r.program->allSupplies);
        QVERIFY(r.program->lockstep);
        QCOMPARE(r.program->repeat, 1);
        QCOMPARE(r.program->onStop, ProgramOnStop::Off);
        QVERIFY(!r.program->steps[0].timeoutS);
    }

    void refusesWithItsReason_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("reason");
        QTest::newRow("not json") << QByteArray("{\"name\": ") << "line 1: not JSON";
        QTest::newRow("array") << QByteArray("[]") << "one JSON object";
        QTest::newRow("unknown top key") << QByteArray(R"({"name":"p","supplies":"all","steps":[{"hold_s":1}],"speed":2})")
                                         << "unknown field \"speed\"";
        QTest::newRow("repeated top key")
            << QByteArray("{\"name\":\"p\",\n\"repeat\":1,\n\"repeat\":2,\"supplies\":\"all\",\"steps\":[{\"hold_s\":1}]}")
            << "line 3: field \"repeat\" appears twice";
        QTest::newRow("repeated step key") << WithSteps("{\"voltage\":1,\n\"voltage\":2}")
                                           << "field \"steps[0].voltage\" appears twice";
        QTest::newRow("repeated escaped key") << WithSteps(R"({"hold_s":1,"hold\u005fs":2})") << "appears twice";
        QTest::newRow("unknown step key") << WithSteps(R"({"hold_s":1},{"volts":2})") << "step 2: unknown field \"volts\"";
        QTest::newRow("no name") << QByteArray(R"({"supplies":"all","steps":[{"hold_s":1}]})") << "\"name\" must be";
        QTest::newRow("name with newline") << QByteArray(R"({"name":"a\nb","supplies":"all","steps":[{"hold_s":1}]})")
                                           << "\"name\" must be";
        QTest::newRow("no supplies") << QByteArray(R"({"name":"p","steps":[{"hold_s":1}]})") << "\"supplies\" is missing";
        QTest::newRow("bad supply") << QByteArray(R"({"name":"p","supplies":["slot-32"],"steps":[{"hold_s":1}]})")
                                    << "\"slot-32\" is not a supply name";
        QTest::newRow("supply twice") << QByteArray(R"({"name":"p","supplies":["slot-01","slot-01"],"steps":[{"hold_s":1}]})")
                                      << "listed twice";
        QTest::newRow("empty supplies") << QByteArray(R"({"name":"p","supplies":[],"steps":[{"hold_s":1}]})")
                                        << "\"supplies\" must be";
        QTest::newRow("no steps") << QByteArray(R"({"name":"p","supplies":"all","steps":[]})") << "\"steps\" must be";
        QTest::newRow("negative voltage") << WithSteps(R"({"voltage":-1})") << "step 1: \"voltage\" must be at least 0";
        QTest::newRow("text voltage") << WithSteps(R"({"voltage":"5"})") << "\"voltage\" must be a number";
        QTest::newRow("zero ramp") << WithSteps(R"({"voltage":5,"ramp_s":0})") << "\"ramp_s\" must be above 0";
        QTest::newRow("ramp to nothing") << WithSteps(R"({"output":true,"ramp_s":3})") << "\"ramp_s\" needs";
        QTest::newRow("huge hold") << WithSteps(R"({"hold_s":1e300})") << "\"hold_s\" must be";
        QTest::newRow("two conditions") << WithSteps(R"({"until":{"voltage_above":1,"current_below":2}})")
                                        << "exactly one condition";
        QTest::newRow("unknown condition") << WithSteps(R"({"until":{"temperature_above":1}})") << "unknown condition";
        QTest::newRow("timeout alone") << WithSteps(R"({"hold_s":1,"timeout_s":3})") << "\"timeout_s\" needs \"until\"";
        QTest::newRow("bad on_timeout") << WithSteps(R"({"until":{"voltage_above":1},"on_timeout":"skip"})")
                                        << "\"on_timeout\" must be \"stop\" or \"next\"";
        QTest::newRow("empty step") << WithSteps("{}") << "step 1: the step does nothing";
        QTest::newRow("fractional repeat") << QByteArray(R"({"name":"p","supplies":"all","repeat":1.5,"steps":[{"hold_s":1}]})")
                                           << "whole number";
        QTest::newRow("bad on_stop") << QByteArray(R"({"name":"p","supplies":"all","on_stop":"keep","steps":[{"hold_s":1}]})")
                                     << "\"on_stop\" must be \"off\" or \"hold\"";
        QTest::newRow("lockstep text") << QByteArray(R"({"name":"p","supplies":"all","lockstep":"yes","steps":[{"hold_s":1}]})")
                                       << "\"lockstep\" must be true or false";
    }
    void refusesWithItsReason()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, reason);
        const ProgramReadResult r = ReadProgram(text);
        QVERIFY(!r.program);
        QVERIFY2(r.error.contains(reason), qPrintable(r.error));
    }

    void checksValuesAgainstEverySupply_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("reason");
        QTest::newRow("fits") << QByteArray(R"({"name":"p","supplies":["slot-00","slot-01"],"steps":[{"voltage":27,"current":2.2}]})")
                              << QString();
        QTest::newRow("above the second's limit")
            << QByteArray(R"({"name":"p","supplies":["slot-00","slot-01"],"steps":[{"hold_s":1},{"voltage":30}]})")
            << "step 2, slot-00: voltage 30 V is above the supply's limit of 27 V";
        QTest::newRow("current above")
            << QByteArray(R"({"name":"p","supplies":["slot-01"],"steps":[{"current":2.5}]})")
            << "step 1, slot-01: current 2.5 A is above the supply's limit of 2.2 A";
        QTest::newRow("unknown supply") << QByteArray(R"({"name":"p","supplies":["slot-05"],"steps":[{"hold_s":1}]})")
                                        << "slot-05: no such supply on this bench";
        QTest::newRow("not identified") << QByteArray(R"({"name":"p","supplies":["single"],"steps":[{"hold_s":1}]})")
                                        << "single: cannot run a program: it is not identified";
    }
    void checksValuesAgainstEverySupply()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, reason);
        const ProgramReadResult r = ReadProgram(text);
        QVERIFY2(r.program, qPrintable(r.error));
        const QList<ProgramSupplyBounds> bench = {
            {QStringLiteral("slot-00"), {}, 27.0, 3.0},
            {QStringLiteral("slot-01"), {}, 36.0, 2.2},
            {QStringLiteral("single"), QStringLiteral("it is not identified"), 0, 0},
        };
        QCOMPARE(CheckProgramBounds(*r.program, bench), reason);
    }
};

QTEST_APPLESS_MAIN(TestProgramFile)
#include "test_program_file.moc"
