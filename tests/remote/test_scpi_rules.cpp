// The command server's reading of lines, headers, channel lists, numbers
// and addresses, and one client's interpreter on a bench with no console
// open: errors, the queue, protection and authentication.
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "remote/mqtt_discovery.h"
#include "remote/mqtt_messages.h"
#include "remote/mqtt_target.h"
#include "remote/remote_bench.h"
#include "remote/scpi_interpreter.h"
#include "remote/scpi_parser.h"
#include "remote/secret_arguments.h"
#include "remote/server_address.h"

namespace {

// Runs one line through an interpreter and returns its answer ("<none>"
// when the line gets none).
QString Run(ScpiInterpreter& interpreter, const QString& line)
{
    QCoro::Task<std::optional<QString>> task = interpreter.execute(line);
    // A bench with no console answers without suspending.
    std::optional<QString> answer;
    bool done = false;
    [](QCoro::Task<std::optional<QString>> t, std::optional<QString>* out, bool* finished) -> QCoro::Task<void> {
        *out = co_await std::move(t);
        *finished = true;
    }(std::move(task), &answer, &done);
    if (!QTest::qWaitFor([&] { return done; }, 2000))
        return QStringLiteral("<not finished>");
    return answer.value_or(QStringLiteral("<none>"));
}

ScpiIdentity Identity()
{
    return {QStringLiteral("KRN"), QStringLiteral("KRN Control"), QStringLiteral("benchhost"), QStringLiteral("1.0.0")};
}

} // namespace

class TestScpiRules : public QObject {
    Q_OBJECT
private slots:
    void lines_data();
    void lines();
    void headers_data();
    void headers();
    void channelLists_data();
    void channelLists();
    void numbers_data();
    void numbers();
    void addresses_data();
    void addresses();
    void mqttUrls_data();
    void mqttUrls();
    void mqttSetCommands_data();
    void mqttSetCommands();
    void mqttPlainSetCommands_data();
    void mqttPlainSetCommands();
    void discoveryConfigs_data();
    void discoveryConfigs();
    void secretsBlanked_data();
    void secretsBlanked();
    void interpreter_data();
    void interpreter();
    void errorQueueOverflows();
    void tokenGuardsEverything();
    void lostLinksLatch();
};

void TestScpiRules::lines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("commands"); // header|params ; ...

    QTest::newRow("query with list") << "MEAS:VOLT? (@0:31)" << 0 << "MEAS:VOLT?|(@0:31)";
    QTest::newRow("value and list, commas inside kept") << "SOUR:VOLT 5,(@1,2)" << 0 << "SOUR:VOLT|5,(@1,2)";
    QTest::newRow("lower case, CR before LF") << "meas:curr? (@single)\r" << 0 << "MEAS:CURR?|(@single)";
    QTest::newRow("compound line") << "*CLS;SYST:ERR?" << 0 << "*CLS|;SYST:ERR?|";
    QTest::newRow("root colon") << ":OUTP ON,(@3)" << 0 << ":OUTP|ON,(@3)";
    QTest::newRow("quoted semicolon") << "SYST:AUTH \"a;b\"" << 0 << "SYST:AUTH|\"a;b\"";
    QTest::newRow("trailing semicolon") << "*OPC?;" << 0 << "*OPC?|";
    QTest::newRow("empty line") << "" << 0 << "";
    QTest::newRow("unterminated string") << "SYST:AUTH \"abc" << -102 << "";
    QTest::newRow("unbalanced list") << "MEAS:VOLT? (@1" << -102 << "";
    QTest::newRow("empty command inside") << "*CLS;;*OPC?" << -102 << "";
    QTest::newRow("empty parameter") << "SOUR:VOLT 5,,(@1)" << -109 << "";
    QTest::newRow("bad header character") << "MEAS$VOLT?" << -102 << "";
    QTest::newRow("question mark inside header") << "MEAS?:VOLT" << -102 << "";
    QTest::newRow("empty node") << "MEAS::VOLT?" << -102 << "";
}

void TestScpiRules::lines()
{
    QFETCH(QString, line);
    QFETCH(int, fault);
    QFETCH(QString, commands);
    const ScpiLine parsed = ParseScpiLine(line);
    QCOMPARE(parsed.fault.code, fault);
    if (fault)
        return;
    QStringList got;
    for (const ScpiCommand& c : parsed.commands)
        got.append((c.root ? QStringLiteral(":") : QString()) + c.nodes.join(QLatin1Char(':')) +
                   (c.query ? QStringLiteral("?") : QString()) + QLatin1Char('|') + c.parameters.join(QLatin1Char(',')));
    QCOMPARE(got.join(QLatin1Char(';')), commands);
}

void TestScpiRules::headers_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("header");
    QTest::addColumn<bool>("matches");

    QTest::newRow("short") << "MEASure:VOLTage" << "MEAS:VOLT" << true;
    QTest::newRow("long") << "MEASure:VOLTage" << "MEASURE:VOLTAGE" << true;
    QTest::newRow("mixed forms") << "MEASure:VOLTage" << "MEAS:VOLTAGE" << true;
    QTest::newRow("neither form") << "MEASure:VOLTage" << "MEASU:VOLT" << false;
    QTest::newRow("optional left out") << "[SOURce:]VOLTage" << "VOLT" << true;
    QTest::newRow("optional given") << "[SOURce:]VOLTage" << "SOUR:VOLT" << true;
    QTest::newRow("trailing optional") << "OUTPut[:STATe]" << "OUTP:STAT" << true;
    QTest::newRow("extra node") << "OUTPut[:STATe]" << "OUTP:ALL" << false;
    QTest::newRow("common") << "*IDN" << "*IDN" << true;
}

void TestScpiRules::headers()
{
    QFETCH(QString, pattern);
    QFETCH(QString, header);
    QFETCH(bool, matches);
    QCOMPARE(HeaderMatches(pattern, header.split(QLatin1Char(':'))), matches);
}

void TestScpiRules::channelLists_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("supplies");

    QTest::newRow("one slot") << "(@3)" << 0 << "slot-03";
    QTest::newRow("listed twice, there twice") << "(@3,1,3)" << 0 << "slot-03,slot-01,slot-03";
    QTest::newRow("range") << "(@0:2)" << 0 << "slot-00,slot-01,slot-02";
    QTest::newRow("descending range") << "(@2:0)" << 0 << "slot-02,slot-01,slot-00";
    QTest::newRow("single any case") << "(@Single)" << 0 << "single";
    QTest::newRow("recording names") << "(@slot-07,single)" << 0 << "slot-07,single";
    QTest::newRow("blanks") << "( @1 , 2 )" << -102 << "";
    QTest::newRow("slot 32") << "(@32)" << -224 << "";
    QTest::newRow("range beyond") << "(@30:40)" << -224 << "";
    QTest::newRow("negative") << "(@-1)" << -224 << "";
    QTest::newRow("name unknown") << "(@slot-32)" << -224 << "";
    QTest::newRow("word") << "(@all)" << -224 << "";
    QTest::newRow("no @") << "(3)" << -102 << "";
    QTest::newRow("empty item") << "(@1,)" << -102 << "";
    QTest::newRow("three ends") << "(@1:2:3)" << -102 << "";
}

void TestScpiRules::channelLists()
{
    QFETCH(QString, text);
    QFETCH(int, fault);
    QFETCH(QString, supplies);
    const ChannelList list = ParseChannelList(text);
    QCOMPARE(list.fault.code, fault);
    QCOMPARE(list.supplies.join(QLatin1Char(',')), supplies);
    if (text == QLatin1String("(@0:2)"))
        QCOMPARE(ParseChannelList(QStringLiteral("(@0:31)")).supplies.size(), 32);
}

void TestScpiRules::numbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QChar>("unit");
    QTest::addColumn<int>("fault");
    QTest::addColumn<double>("value");

    QTest::newRow("plain") << "12.5" << QChar('V') << 0 << 12.5;
    QTest::newRow("exponent") << "1.25E1" << QChar('V') << 0 << 12.5;
    QTest::newRow("unit") << "12.5v" << QChar('V') << 0 << 12.5;
    QTest::newRow("milli") << "500mV" << QChar('V') << 0 << 0.5;
    QTest::newRow("milliamps upper case") << "200MA" << QChar('A') << 0 << 0.2;
    QTest::newRow("leading point, sign") << "-.5" << QChar('V') << 0 << -0.5;
    QTest::newRow("wrong unit") << "1.2A" << QChar('V') << -131 << 0.0;
    QTest::newRow("word") << "MAX" << QChar('V') << -104 << 0.0;
    QTest::newRow("two numbers") << "1 2" << QChar('V') << -104 << 0.0;
    QTest::newRow("too large") << "1e400" << QChar('V') << -222 << 0.0;
}

void TestScpiRules::numbers()
{
    QFETCH(QString, text);
    QFETCH(QChar, unit);
    QFETCH(int, fault);
    QFETCH(double, value);
    const ScpiNumber n = ParseScpiNumber(text, unit);
    QCOMPARE(n.fault.code, fault);
    if (!fault)
        QCOMPARE(n.value, value);
}

void TestScpiRules::addresses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("parsed"); // empty: refused
    QTest::addColumn<bool>("loopback");

    QTest::newRow("port only") << "5025" << "127.0.0.1:5025" << true;
    QTest::newRow("localhost") << "localhost:5025" << "127.0.0.1:5025" << true;
    QTest::newRow("other loopback") << "127.0.0.2:6000" << "127.0.0.2:6000" << true;
    QTest::newRow("any address") << "0.0.0.0:5025" << "0.0.0.0:5025" << false;
    QTest::newRow("IPv6 loopback") << "[::1]:5025" << "[::1]:5025" << true;
    QTest::newRow("port 0") << "0" << "" << false;
    QTest::newRow("port too large") << "70000" << "" << false;
    QTest::newRow("host name") << "bench.example:5025" << "" << false;
    QTest::newRow("no port") << "127.0.0.1" << "" << false;
}

void TestScpiRules::addresses()
{
    QFETCH(QString, text);
    QFETCH(QString, parsed);
    QFETCH(bool, loopback);
    const std::optional<ServerAddress> a = ParseServerAddress(text);
    QCOMPARE(a ? a->text() : QString(), parsed);
    if (a)
        QCOMPARE(IsLoopbackOnly(a->host), loopback);
}

void TestScpiRules::mqttUrls_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown"); // empty: refused
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("why"); // part of the reason when refused

    QTest::newRow("full") << "mqtt://lab:s3cret@127.0.0.1:1884/krn/bench1" << "mqtt://lab@127.0.0.1:1884/krn/bench1"
                          << "s3cret" << "";
    QTest::newRow("default port and prefix") << "mqtt://127.0.0.1" << "mqtt://127.0.0.1:1883/krn/lab-bench--2" << "" << "";
    QTest::newRow("trailing slash") << "mqtt://127.0.0.1/a/b/" << "mqtt://127.0.0.1:1883/a/b" << "" << "";
    QTest::newRow("escaped password") << "mqtt://u:p%40ss@127.0.0.1/x" << "mqtt://u@127.0.0.1:1883/x" << "p@ss" << "";
    QTest::newRow("wildcard") << "mqtt://127.0.0.1/a/+" << "" << "" << "wildcard";
    QTest::newRow("empty level") << "mqtt://127.0.0.1/a//b" << "" << "" << "empty level";
    QTest::newRow("other scheme") << "http://127.0.0.1/x" << "" << "" << "not an MQTT address";
    QTest::newRow("no host") << "mqtt:///x" << "" << "" << "not an MQTT address";
    QTest::newRow("multi-level wildcard") << "mqtt://127.0.0.1/a/#" << "" << "" << "wildcard";
    QTest::newRow("escaped wildcard") << "mqtt://127.0.0.1/a/%23" << "" << "" << "wildcard";
    QTest::newRow("NUL") << "mqtt://127.0.0.1/a%00b" << "" << "" << "NUL";
    QTest::newRow("broker's own topics") << "mqtt://127.0.0.1/$SYS/x" << "" << "" << "broker's own";
}

void TestScpiRules::mqttUrls()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QFETCH(QString, password);
    QFETCH(QString, why);
    QString error;
    const std::optional<MqttTarget> t = ParseMqttUrl(text, QStringLiteral("Lab bench #2"), &error);
    QCOMPARE(t ? t->displayText() : QString(), shown);
    QCOMPARE(t.has_value(), error.isEmpty());
    QVERIFY2(error.contains(why), qPrintable(error));
    if (t) {
        QCOMPARE(t->password, password);
        QVERIFY(!t->displayText().contains(QStringLiteral("s3cret")));
    }
}

void TestScpiRules::mqttSetCommands_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("key");

    QTest::newRow("voltage") << QByteArray(R"({"voltage": 5.5})") << 0 << "voltage";
    QTest::newRow("current") << QByteArray(R"({"current": 1})") << 0 << "current";
    QTest::newRow("output") << QByteArray(R"({"output": true})") << 0 << "output";
    QTest::newRow("not JSON") << QByteArray("5.5") << -102 << "";
    QTest::newRow("two keys") << QByteArray(R"({"voltage": 5, "current": 1})") << -108 << "";
    QTest::newRow("empty object") << QByteArray("{}") << -109 << "";
    QTest::newRow("voltage as text") << QByteArray(R"({"voltage": "5"})") << -104 << "";
    QTest::newRow("output as number") << QByteArray(R"({"output": 1})") << -104 << "";
    QTest::newRow("unknown key") << QByteArray(R"({"range": 1})") << -113 << "";
    QTest::newRow("too long") << QByteArray(R"({"voltage": 5)") + QByteArray(2000, ' ') + "}" << -223 << "";
}

void TestScpiRules::mqttSetCommands()
{
    QFETCH(QByteArray, payload);
    QFETCH(int, fault);
    QFETCH(QString, key);
    const MqttSetCommand c = ParseSetCommand(payload);
    QCOMPARE(c.fault.code, fault);
    if (!fault)
        QCOMPARE(c.key(), key);
}

void TestScpiRules::mqttPlainSetCommands_data()
{
    QTest::addColumn<QString>("leaf");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<int>("fault");
    QTest::addColumn<double>("value"); // the output as 1/0

    QTest::newRow("voltage") << "voltage" << QByteArray("12.5") << 0 << 12.5;
    QTest::newRow("current, blanks") << "current" << QByteArray(" 0.25\n") << 0 << 0.25;
    QTest::newRow("on") << "output" << QByteArray("on") << 0 << 1.0;
    QTest::newRow("OFF") << "output" << QByteArray("OFF") << 0 << 0.0;
    QTest::newRow("true") << "output" << QByteArray("true") << 0 << 1.0;
    QTest::newRow("decimal comma") << "voltage" << QByteArray("12,5") << -104 << 0.0;
    QTest::newRow("empty") << "current" << QByteArray("") << -104 << 0.0;
    QTest::newRow("not finite") << "voltage" << QByteArray("inf") << -104 << 0.0;
    QTest::newRow("JSON on a plain topic") << "voltage" << QByteArray(R"({"voltage": 5})") << -104 << 0.0;
    QTest::newRow("output as a word") << "output" << QByteArray("maybe") << -104 << 0.0;
    QTest::newRow("too long") << "voltage" << QByteArray(2000, '1') << -223 << 0.0;
}

void TestScpiRules::mqttPlainSetCommands()
{
    QFETCH(QString, leaf);
    QFETCH(QByteArray, payload);
    QFETCH(int, fault);
    QFETCH(double, value);
    const MqttSetCommand c = ParsePlainSetCommand(leaf, payload);
    QCOMPARE(c.fault.code, fault);
    QCOMPARE(c.key(), leaf);
    if (!fault)
        QCOMPARE(c.kind == MqttSetCommand::Output ? double(c.on) : c.value, value);
}

void TestScpiRules::discoveryConfigs_data()
{
    QTest::addColumn<bool>("identified");
    QTest::addColumn<bool>("commands");
    QTest::addColumn<QStringList>("entities");

    const QStringList reading{"sensor/lab_b1/slot-03_voltage", "sensor/lab_b1/slot-03_current",
                              "sensor/lab_b1/slot-03_power", "switch/lab_b1/slot-03_output"};
    QTest::newRow("without commands: no numbers") << true << false << reading;
    QTest::newRow("not identified: no rating, no numbers") << false << true << reading;
    QTest::newRow("identified with commands")
        << true << true
        << reading + QStringList{"number/lab_b1/slot-03_voltage_set", "number/lab_b1/slot-03_current_set"};
}

void TestScpiRules::discoveryConfigs()
{
    QFETCH(bool, identified);
    QFETCH(bool, commands);
    QFETCH(QStringList, entities);
    SupplySnapshot s;
    s.name = QStringLiteral("slot-03");
    s.location = QStringLiteral("Rack 2");
    if (identified) {
        s.identified = true;
        s.ratedV = 16;
        s.ratedC = 5;
        s.model = QStringLiteral("1650");
    }
    const QList<DiscoveryConfig> configs = DiscoveryConfigs(QStringLiteral("ha"), QStringLiteral("lab/b1"), s, commands);
    QStringList got;
    for (const DiscoveryConfig& c : configs) {
        QVERIFY(c.topic.startsWith(QStringLiteral("ha/")) && c.topic.endsWith(QStringLiteral("/config")));
        got.append(c.topic.mid(3, c.topic.size() - 10));
        const QJsonObject o = QJsonDocument::fromJson(c.payload).object();
        QCOMPARE(o.value("availability_topic").toString(), QStringLiteral("lab/b1/status"));
        QCOMPARE(o.value("device").toObject().value("suggested_area").toString(), QStringLiteral("Rack 2"));
        QVERIFY(!o.value("device").toObject().contains("connections")); // no address known
        if (c.topic.contains(QStringLiteral("/number/")))
            QCOMPARE(o.value("max").toDouble(), c.topic.contains(QStringLiteral("voltage")) ? 16.0 : 5.0);
    }
    QCOMPARE(got, entities);
    // Taking the supply out empties each topic it may have had.
    const QStringList all = DiscoveryTopics(QStringLiteral("ha"), QStringLiteral("lab/b1"), s.name);
    QCOMPARE(all.size(), 6);
    for (const DiscoveryConfig& c : configs)
        QVERIFY(all.contains(c.topic));
}

void TestScpiRules::secretsBlanked_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("shown");

    QTest::newRow("token, separate") << QStringList{"p", "--scpi", "5025", "--scpi-token", "s3cret"}
                                     << QStringList{"p", "--scpi", "5025", "--scpi-token", "xxxxxx"};
    QTest::newRow("token, joined") << QStringList{"p", "--scpi-token=s3cret"} << QStringList{"p", "--scpi-token=xxxxxx"};
    QTest::newRow("password in the URL")
        << QStringList{"p", "--mqtt", "mqtt://lab:pw@host:1884/a", "--mqtt-commands"}
        << QStringList{"p", "--mqtt", "mqtt://lab:xx@host:1884/a", "--mqtt-commands"};
    QTest::newRow("joined, an @ in the password")
        << QStringList{"p", "--mqtt=mqtt://lab:p@w@host/a"} << QStringList{"p", "--mqtt=mqtt://lab:xxx@host/a"};
    QTest::newRow("user without password, other options")
        << QStringList{"p", "--mqtt", "mqtt://lab@host/a", "--mqtt-discovery", "ha"}
        << QStringList{"p", "--mqtt", "mqtt://lab@host/a", "--mqtt-discovery", "ha"};
    QTest::newRow("value missing") << QStringList{"p", "--scpi-token"} << QStringList{"p", "--scpi-token"};
}

void TestScpiRules::secretsBlanked()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, shown);
    QList<QByteArray> storage;
    std::vector<char*> argv;
    for (const QString& a : arguments)
        storage.append(a.toUtf8());
    for (QByteArray& a : storage)
        argv.push_back(a.data());
    BlankSecretArguments(int(argv.size()), argv.data());
    QStringList got;
    for (char* a : argv)
        got.append(QString::fromUtf8(a));
    QCOMPARE(got, shown);
}

void TestScpiRules::interpreter_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("answers");

    const QString none = QStringLiteral("<none>");
    QTest::newRow("identity and empty queue")
        << false << QStringList{"*IDN?", "SYST:ERR?"}
        << QStringList{"KRN,KRN Control,benchhost,1.0.0", "0,\"No error\""};
    QTest::newRow("unknown header queues -113, no answer to a command")
        << false << QStringList{"FOO 1", "SYSTem:ERRor:NEXT?", "syst:err?"}
        << QStringList{none, "-113,\"Undefined header;FOO\"", "0,\"No error\""};
    QTest::newRow("a failed query answers an error, never a value")
        << false << QStringList{"MEAS:VOLT? (@99)", "SYST:ERR?"}
        << QStringList{"ERROR: -224,\"Illegal parameter value;channels are 0-31 and single\"",
                       "-224,\"Illegal parameter value;channels are 0-31 and single\""};
    QTest::newRow("no console open: values are not known, links down")
        << false << QStringList{"MEAS:VOLT? (@0,single)", "SYST:LINK? (@1)", "SYST:SUPP?"}
        << QStringList{"9.91E37,9.91E37", "DOWN", ""};
    // A setting not known is never answered as a value (an output as off).
    QTest::newRow("settings of a supply no console polls")
        << false << QStringList{"OUTP? (@single)", "SOUR:CURR? (@3)", "VOLT? MAX,(@single)", "VOLT MIN,(@single)",
                                "SYST:ERR:COUN?"}
        << QStringList{"ERROR: -241,\"Hardware missing;single not polled\"",
                       "ERROR: -241,\"Hardware missing;slot-03 not polled\"",
                       "ERROR: -241,\"Hardware missing;single not polled\"", none, "4"};
    QTest::newRow("the path starts at the root on every line")
        << false << QStringList{"MEAS:VOLT? (@0)", "CURR? (@0)", "CURR 0.9,(@0)", "SYST:ERR?", "SYST:ERR?"}
        << QStringList{"9.91E37", "ERROR: -241,\"Hardware missing;slot-00 not polled\"", none,
                       "-241,\"Hardware missing;slot-00 not polled\"", "-241,\"Hardware missing;slot-00: not polled\""};
    QTest::newRow("one value per listed channel, in order")
        << false << QStringList{"MEAS:VOLT? (@1,1,2);SYST:LINK? (@2,2)"} << QStringList{"9.91E37,9.91E37,9.91E37;DOWN,DOWN"};
    QTest::newRow("enable registers")
        << false << QStringList{"*ESE 36;*SRE 255", "*ESE?;*SRE?", "*ESE 256", "*SRE abc", "SYST:ERR?;SYST:ERR?"}
        << QStringList{none, "36;191", none, none,
                       "-222,\"Data out of range;0 to 255\";-104,\"Data type error;a number expected\""};
    QTest::newRow("standard event status: errors by kind, read and cleared")
        << false << QStringList{"FOO", "SOUR:VOLT abc,(@1)", "*OPC", "*ESR?", "*ESR?"}
        << QStringList{none, none, none, "33", "0"};
    QTest::newRow("status byte: EAV, ESB, MSS, MAV")
        << false << QStringList{"*STB?", "*ESE 32;*SRE 32", "FOO", "*STB?", "*IDN?;*STB?", "*CLS;*STB?"}
        << QStringList{"0", none, none, "100", "KRN,KRN Control,benchhost,1.0.0;116", "0"};
    QTest::newRow("*RST: this connection's enables only, the queue stays")
        << false << QStringList{"*ESE 4;STAT:QUES:ENAB 512", "FOO", "*RST", "*ESE?;STAT:QUES:ENAB?;SYST:ERR:COUN?"}
        << QStringList{none, none, none, "0;0;1"};
    QTest::newRow("self-test, wait, version")
        << false << QStringList{"*TST?;*WAI;SYST:VERS?"} << QStringList{"0;1999.0"};
    QTest::newRow("the whole queue at once")
        << false << QStringList{"FOO", "BAR", "SYST:ERR:COUN?", "SYST:ERR:ALL?", "SYST:ERR:ALL?"}
        << QStringList{none, none, "2", "-113,\"Undefined header;FOO\",-113,\"Undefined header;BAR\"",
                       "0,\"No error\""};
    QTest::newRow("operation and questionable registers")
        << false << QStringList{"STAT:QUES:ENAB 1536;STAT:OPER:ENAB 1",
                                "STAT:QUES:ENAB?;STAT:OPER:ENAB?;STAT:QUES:COND?;STAT:QUES?;STAT:OPER?;STAT:OPER:COND?",
                                "STAT:PRES", "STAT:QUES:ENAB?;STAT:OPER:ENAB?", "STAT:QUES:ENAB 40000"}
        << QStringList{none, "1536;1;0;0;0;0", none, "0;0", none};
    QTest::newRow("MIN, MAX or DEF only")
        << false << QStringList{"VOLT? FOO,(@1)"}
        << QStringList{"ERROR: -224,\"Illegal parameter value;MIN, MAX or DEF expected\""};
    QTest::newRow("compound line continues the path")
        << false << QStringList{"MEAS:VOLT? (@1);CURR? (@1);*OPC?"} << QStringList{"9.91E37;9.91E37;1"};
    QTest::newRow("a setting on a supply no console polls")
        << false << QStringList{"SOUR:VOLT 5,(@single)", "SYST:ERR?"}
        << QStringList{none, "-241,\"Hardware missing;single: not polled\""};
    QTest::newRow("query only header used as a command")
        << false << QStringList{"MEAS:VOLT (@1)", "SYST:ERR?"}
        << QStringList{none, "-113,\"Undefined header;query only\""};
    QTest::newRow("missing and extra parameters")
        << false << QStringList{"MEAS:VOLT?", "*IDN? 1", "OUTP ON", "SYST:ERR?", "SYST:ERR?", "SYST:ERR?"}
        << QStringList{"ERROR: -109,\"Missing parameter;channel list expected, as (@0:31)\"",
                       "ERROR: -108,\"Parameter not allowed\"", none,
                       "-109,\"Missing parameter;channel list expected, as (@0:31)\"", "-108,\"Parameter not allowed\"",
                       "-109,\"Missing parameter;ON|OFF and channel list expected\""};
    QTest::newRow("only OFF for all outputs")
        << false << QStringList{"OUTP:ALL ON", "SYST:ERR?"}
        << QStringList{none, "-224,\"Illegal parameter value;only OFF\""};
    QTest::newRow("*CLS empties the queue")
        << false << QStringList{"FOO", "BAR", "*CLS", "SYST:ERR?"} << QStringList{none, none, none, "0,\"No error\""};
    QTest::newRow("read-only refuses settings, answers queries")
        << true << QStringList{"SOUR:VOLT 5,(@1)", "OUTP:ALL OFF", "ALAR:ACK", "SYST:ERR?", "MEAS:POW? (@1)"}
        << QStringList{none, none, none, "-203,\"Command protected;the server is read-only\"", "9.91E37"};
    QTest::newRow("no alarms until an engine is attached")
        << false << QStringList{"ALARM?", "ALAR:ACK", "SYST:ERR?"} << QStringList{"0", none, "0,\"No error\""};
}

void TestScpiRules::interpreter()
{
    QFETCH(bool, readOnly);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, answers);
    BenchEvents events;
    RemoteBench bench(&events);
    ScpiInterpreter interpreter(bench, ScpiAccess{readOnly, {}}, Identity());
    QStringList got;
    for (const QString& line : lines)
        got.append(Run(interpreter, line));
    QCOMPARE(got, answers);
}

void TestScpiRules::errorQueueOverflows()
{
    ScpiErrorQueue queue;
    for (int i = 0; i < 20; ++i)
        queue.push({ScpiError::UndefinedHeader, QString::number(i)});
    QCOMPARE(queue.size(), ScpiErrorQueue::kCapacity);
    for (int i = 0; i < ScpiErrorQueue::kCapacity - 1; ++i)
        QCOMPARE(queue.pop().detail, QString::number(i));
    QCOMPARE(queue.pop().text(), QStringLiteral("-350,\"Queue overflow\""));
    QCOMPARE(queue.pop().text(), QStringLiteral("0,\"No error\""));
    // A quote in a detail is doubled inside the string.
    QCOMPARE((ScpiFault{-224, QStringLiteral("say \"hi\"")}).text(),
             QStringLiteral("-224,\"Illegal parameter value;say \"\"hi\"\"\""));
}

void TestScpiRules::tokenGuardsEverything()
{
    BenchEvents events;
    RemoteBench bench(&events);
    ScpiInterpreter interpreter(bench, ScpiAccess{false, QStringLiteral("t0ken")}, Identity());
    QCOMPARE(Run(interpreter, QStringLiteral("*IDN?")),
             QStringLiteral("ERROR: -203,\"Command protected;authenticate first with SYST:AUTH\""));
    QCOMPARE(Run(interpreter, QStringLiteral("SYST:AUTH \"t0ke\"")), QStringLiteral("<none>"));
    QVERIFY(!interpreter.authenticated());
    QCOMPARE(Run(interpreter, QStringLiteral("SYST:ERR?;SYST:ERR?")),
             QStringLiteral("-203,\"Command protected;authenticate first with SYST:AUTH\";"
                            "-203,\"Command protected;wrong token\""));
    QCOMPARE(Run(interpreter, QStringLiteral("SYST:AUTH 't0ken';*IDN?")),
             QStringLiteral("KRN,KRN Control,benchhost,1.0.0"));
    QVERIFY(interpreter.authenticated());
}

void TestScpiRules::lostLinksLatch()
{
    // A supply's link lost and back between two questions is still seen.
    BenchEvents events;
    RemoteBench bench(&events);
    ScpiInterpreter interpreter(bench, ScpiAccess{}, Identity());
    QCOMPARE(Run(interpreter, QStringLiteral("STAT:QUES?")), QStringLiteral("0"));
    events.reportReading({SlotSupplyName(2), BenchNowMs(), 5.0, 1.0, true});
    events.reportReading({SlotSupplyName(2), BenchNowMs(), kUnknownValue, kUnknownValue, false});
    events.reportReading({SlotSupplyName(2), BenchNowMs(), 5.0, 1.0, true});
    QCOMPARE(Run(interpreter, QStringLiteral("STAT:QUES?;STAT:QUES?")), QStringLiteral("512;0"));
    events.reportReading({SlotSupplyName(2), BenchNowMs(), kUnknownValue, kUnknownValue, false});
    QCOMPARE(Run(interpreter, QStringLiteral("STAT:QUES:ENAB 512;*SRE 8;*STB?")), QStringLiteral("72"));
    QCOMPARE(Run(interpreter, QStringLiteral("*CLS;*STB?")), QStringLiteral("0"));
}

QTEST_GUILESS_MAIN(TestScpiRules)
#include "test_scpi_rules.moc"
