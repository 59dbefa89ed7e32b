// The table and log files without windows: field quoting and reading, the
// names and messages, the three formats byte for byte, and every kind of
// malformed input.
#include "common/number_format.h"
#include "single/log/csv_fields.h"
#include "single/session/readout.h"
#include "single/log/table_file_names.h"
#include "single/log/table_files.h"
#include "tests/single/files_fixture.h"

#include <QtTest>
#include <cmath>

namespace {

QByteArray crlf(const char* lines)
{
    // Test texts are written with "\n"; the files end every line with CR LF.
    QByteArray b(lines);
    b.replace("\n", "\r\n");
    return b;
}

QString recordsText(const QList<CsvRecord>& records)
{
    QStringList out;
    for (const CsvRecord& r : records)
        out << QStringLiteral("[%1]%2").arg(r.fields.join(u'|'), r.terminated ? QString() : QStringLiteral("~"));
    return out.join(u' ');
}

TableFileHeader header()
{
    return {QStringLiteral("192.168.1.20"), QStringLiteral("Bench 3"), QStringLiteral("Lab, rig 2")};
}

const char* const goldenWaveform = "Type:,KRN_WFG\n"
                                   "IP:,192.168.1.20\n"
                                   "Location:,Bench 3\n"
                                   "Description:,\"Lab, rig 2\"\n"
                                   ",A,B,C\n"
                                   "Voltage(mV),12500,5000,0\n"
                                   "Time(S),10,20,5\n"
                                   "A-B,B-A,A-C,C-A,B-C,C-B\n"
                                   "2,3,0,1,20,4\n"
                                   "Run:,A-C\n";

QByteArray goldenSteps()
{
    QByteArray b = crlf("Type:,KRN_ETP\n"
                        "IP:,192.168.1.20\n"
                        "Location:,Bench 3\n"
                        "Description:,\"Lab, rig 2\"\n"
                        "Cycle:,3\n"
                        "Step,Voltage(mV),Current(mA),Minute,Second,Output\n"
                        "1,12500,1250,0,30,On\n"
                        "2,5000,500,2,0,Off\n"
                        "3,0,100,1,5,On\n");
    for (int i = 4; i <= 20; ++i)
        b += QByteArray::number(i) + ",,,,,\r\n";
    return b;
}

const char* const goldenLog = "Type:,KRN_LOG\n"
                              "IP:,192.168.1.20\n"
                              "Location:,Bench 3\n"
                              "Description:,\"Lab, rig 2\"\n"
                              "Sampling:,0.5S\n"
                              "Time(S),Voltage(mV),Current(mA)\n"
                              "0,12340,1250\n"
                              "0.5,-1000,-1000\n"
                              "1,2500.7,0\n";

LogBuffer sampleLog()
{
    LogBuffer log;
    log[0] = {12.34f, 1.25f};
    log[1] = {LogNoReading, LogNoReading};
    log[2] = {2.5007f, 0.0f};
    log.markEnd(3);
    return log;
}

const char* const logHead = "Type:,KRN_LOG\nIP:,\nLocation:,\nDescription:,\nSampling:,3S\n"
                            "Time(S),Voltage(mV),Current(mA)\n";

} // namespace

class TestFilesFormats : public QObject {
    Q_OBJECT
private slots:
    void fieldQuoting_data();
    void fieldQuoting();
    void records_data();
    void records();
    void decoding();
    void namesAndMessages();
    void forcedExtension_data();
    void forcedExtension();
    void numbers_data();
    void numbers();
    void numbersMatchShortestForm();
    void waveformGoldenAndRoundTrip();
    void waveformReadingClampsAndKeepsTitles();
    void stepsGoldenAndRoundTrip();
    void stepsReading();
    void stepFileCycles_data();
    void stepFileCycles();
    void stepMarkersAndBounds_data();
    void stepMarkersAndBounds();
    void logGoldenAndRoundTrip();
    void logMarkerAtZeroWritesHeaderOnly();
    void logFullRoundTrip();
    void logOverLongKeepsTheFirstRows();
    void logReading_data();
    void logReading();
    void refused_data();
    void refused();
};

void TestFilesFormats::fieldQuoting_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written");
    QTest::newRow("plain") << "Bench 3" << "Bench 3";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("comma") << "Lab, rig 2" << "\"Lab, rig 2\"";
    QTest::newRow("quote") << "the \"big\" one" << "\"the \"\"big\"\" one\"";
    QTest::newRow("line feed") << "a\nb" << "\"a\nb\"";
    QTest::newRow("carriage return") << "a\rb" << "\"a\rb\"";
    QTest::newRow("leading blank") << " x" << "\" x\"";
    QTest::newRow("trailing blank") << "x " << "\"x \"";
    QTest::newRow("trailing tab") << "x\t" << "\"x\t\"";
    QTest::newRow("inner blanks") << "a  b" << "a  b";
}

void TestFilesFormats::fieldQuoting()
{
    QFETCH(QString, text);
    QFETCH(QString, written);
    QCOMPARE(CsvField(text), written);
    // Whatever is written reads back as it was.
    const QList<CsvRecord> back = ParseCsvRecords(CsvLine({QStringLiteral("k"), text, QStringLiteral("z")}));
    QCOMPARE(back.size(), 1);
    QCOMPARE(back[0].fields, (QStringList{"k", text, "z"}));
}

void TestFilesFormats::records_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("records");
    QTest::newRow("CR LF") << "a,b\r\nc\r\n" << "[a|b] [c]";
    QTest::newRow("LF only") << "a,b\nc\n" << "[a|b] [c]";
    QTest::newRow("CR only") << "a,b\rc\r" << "[a|b] [c]";
    QTest::newRow("no final line end") << "a,b\r\nc,d" << "[a|b] [c|d]~";
    QTest::newRow("blanks around fields") << "  a , b\t,c  \r\n" << "[a|b|c]";
    QTest::newRow("empty fields") << ",,\r\n" << "[||]";
    QTest::newRow("blank lines skipped") << "a\r\n\r\n   \r\nb\r\n" << "[a] [b]";
    QTest::newRow("quoted comma") << "x,\"Lab, rig 2\",y\r\n" << "[x|Lab, rig 2|y]";
    QTest::newRow("quoted blanks kept") << "\" a \",b\r\n" << "[ a |b]";
    QTest::newRow("doubled quotes") << "\"say \"\"hi\"\"\"\r\n" << "[say \"hi\"]";
    QTest::newRow("quoted line break") << "a,\"l1\r\nl2\"\r\nb\r\n" << "[a|l1\r\nl2] [b]";
    QTest::newRow("text after closing quote") << "\"ab\" cd,e\r\n" << "[abcd|e]";
    QTest::newRow("inner quote unquoted") << "5\" disk,x\r\n" << "[5\" disk|x]";
    QTest::newRow("unclosed quote runs to the end") << "a,\"b,c\r\nd" << "[a|b,c\r\nd]~";
}

void TestFilesFormats::records()
{
    QFETCH(QString, text);
    QFETCH(QString, records);
    QCOMPARE(recordsText(ParseCsvRecords(text)), records);
}

void TestFilesFormats::decoding()
{
    QCOMPARE(DecodeTableText(QByteArray("Pr\xc3\xbc" "fstand")), QStringLiteral("Prüfstand"));
    QCOMPARE(DecodeTableText(QByteArray("\xef\xbb\xbfType:")), QStringLiteral("Type:"));
    // Not valid UTF-8: read as Latin-1.
    QCOMPARE(DecodeTableText(QByteArray("Pr\xfc" "fstand \xb5" "A")), QStringLiteral("Prüfstand µA"));
    // Written as UTF-8 without a byte-order mark.
    TableFileHeader h;
    h.location = QStringLiteral("Prüfstand");
    const QByteArray bytes = WriteLogFile(h, nullptr, 3.0f);
    QVERIFY(!bytes.startsWith("\xef\xbb\xbf"));
    QVERIFY(bytes.contains("Location:,Pr\xc3\xbc" "fstand\r\n"));
}

void TestFilesFormats::namesAndMessages()
{
    const QDateTime when(QDate(2026, 3, 7), QTime(14, 5, 9));
    QCOMPARE(ProposedTableFileName(TableKind::Waveform, when), QStringLiteral("WFG-20260307-140509.csv"));
    QCOMPARE(ProposedTableFileName(TableKind::Steps, when), QStringLiteral("ETP-20260307-140509.csv"));
    QCOMPARE(ProposedTableFileName(TableKind::DataLog, when), QStringLiteral("Log-20260307-140509.csv"));
    QCOMPARE(WrongTableMessage(TableKind::Waveform),
             QStringLiteral("Sorry ! The file isn't a 'Wave Form Generator' table ."));
    QCOMPARE(WrongTableMessage(TableKind::Steps),
             QStringLiteral("Sorry ! The file isn't a 'External Timed Program' table ."));
    QCOMPARE(WrongTableMessage(TableKind::DataLog), QStringLiteral("Sorry ! The file isn't a 'Data Log' table ."));
    QCOMPARE(OverwriteQuestion(QStringLiteral("/tmp/a.b/run.csv")),
             QStringLiteral("File 'run.csv' already exist. Overwrte it ?"));
    QCOMPARE(TableKindOfTab(0), std::optional(TableKind::Waveform));
    QCOMPARE(TableKindOfTab(1), std::nullopt);
    QCOMPARE(TableKindOfTab(2), std::optional(TableKind::Steps));
    QCOMPARE(TableKindOfTab(3), std::optional(TableKind::DataLog));
    QCOMPARE(TableKindOfTab(4), std::nullopt);
}

void TestFilesFormats::forcedExtension_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("saved");
    QTest::newRow("other extension") << "/data/data.txt" << "/data/data.csv";
    QTest::newRow("no extension") << "/data/data" << "/data/data.csv";
    QTest::newRow("already csv") << "/data/data.csv" << "/data/data.csv";
    QTest::newRow("cut at the first point") << "/data/run.v2.csv" << "/data/run.csv";
    QTest::newRow("folder with a point") << "/home/a.b/run" << "/home/a.b/run.csv";
    QTest::newRow("folder and name with points") << "/home/a.b/run.txt" << "/home/a.b/run.csv";
    QTest::newRow("bare name") << "log" << "log.csv";
}

void TestFilesFormats::forcedExtension()
{
    QFETCH(QString, chosen);
    QFETCH(QString, saved);
    QCOMPARE(ForceCsvExtension(chosen), saved);
}

void TestFilesFormats::numbers_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0.0f << "0";
    QTest::newRow("whole") << 3.0f << "3";
    QTest::newRow("millivolts") << 12.34f * 1000.0f << "12340";
    QTest::newRow("half") << 0.5f << "0.5";
    QTest::newRow("no reading") << -1.0f * 1000.0f << "-1000";
    QTest::newRow("fraction of a millivolt") << 2500.7f << "2500.7";
    QTest::newRow("seven digits") << 9999999.0f << "9999999";
    QTest::newRow("large, no exponent") << 123456789.0f << "123456800";
    QTest::newRow("small, no exponent") << 0.000015f << "0.000015";
}

void TestFilesFormats::numbers()
{
    QFETCH(float, value);
    QFETCH(QString, text);
    QCOMPARE(FileNumber(value), text);
}

void TestFilesFormats::numbersMatchShortestForm()
{
    // The whole-number shortcut gives exactly the shortest form.
    for (float v : {1.0f, -7.0f, 1234567.0f, 9999999.0f, 10000000.0f, 16777216.0f, -2000.0f, 36000.0f})
        QCOMPARE(FileNumber(v), ShortestText(v));
    for (int mv = -2000; mv <= 60000; mv += 7)
        QCOMPARE(FileNumber((mv / 1000.0f) * 1000.0f), ShortestText((mv / 1000.0f) * 1000.0f));
}

void TestFilesFormats::waveformGoldenAndRoundTrip()
{
    const QByteArray bytes = WriteWaveformFile(header(), SampleWaveform());
    QCOMPARE(bytes, crlf(goldenWaveform));
    const auto back = ReadWaveformFile(bytes, WaveformFileTables{});
    QVERIFY(back);
    QCOMPARE(back->content, SampleWaveform());
    QCOMPARE(back->header.location, QStringLiteral("Bench 3"));
    QCOMPARE(back->header.description, QStringLiteral("Lab, rig 2"));
}

void TestFilesFormats::waveformReadingClampsAndKeepsTitles()
{
    const QByteArray file = crlf("Type:,KRN_WFG\nIP:,\nLocation:,\nDescription:,\n,A,B,C\n"
                                 "Volts,700000,-3000,12345.6\n"
                                 "Seconds,700,-3,\n"
                                 "X-Y,B-A,A-C,C-A,B-C,C-B\n"
                                 "25,-3,7.5,abc,20,1\n"
                                 "Run:,Z-Q\n");
    WaveformFileTables current = SampleWaveform();
    const auto back = ReadWaveformFile(file, current);
    QVERIFY(back);
    const WaveformFileTables& t = back->content;
    QCOMPARE(t.voltageRow, (std::array<QString, 4>{"Voltage(V)", "600", "0", "12.3456"}));
    QCOMPARE(t.timeRow, (std::array<QString, 4>{"Time(S)", "600", "0", ""}));
    QCOMPARE(t.transitNames, current.transitNames);
    QCOMPARE(t.transitTimes, (std::array<QString, 6>{"20", "0", "7.5", "0", "20", "1"}));
    QCOMPARE(t.run, QStringLiteral("A-C")); // unknown pair ignored
}

void TestFilesFormats::stepsGoldenAndRoundTrip()
{
    const QByteArray bytes = WriteStepFile(header(), SampleSteps());
    QCOMPARE(bytes, goldenSteps());
    const auto back = ReadStepFile(bytes);
    QVERIFY(back);
    QCOMPARE(back->content, SampleSteps());
    QCOMPARE(back->header.description, QStringLiteral("Lab, rig 2"));
}

void TestFilesFormats::stepsReading()
{
    // Steps numbered out of order, a row without its output field, 25 rows,
    // a cycle count above the cap, output words in other cases.
    QByteArray file = crlf("Type:,KRN_ETP\nIP:,\nLocation:,\nDescription:,\nCycle:,5000\n"
                           "Step,Voltage(mV),Current(mA),Minute,Second,Output\n"
                           "7,12000,1000,12000,75,off\n"
                           "0,1000,1000,1,1,On\n"   // not a step number: skipped
                           "2,1000,1000,1\n"        // cut short: dropped
                           "3,1000,,1,1,On\n"       // no current, still a step: its marker
                           "4,2500.7,1234,0,5,\n"); // complete without a word: on
    for (int i = 5; i <= 25; ++i)
        file += QByteArray::number(i) + ",1000,100,0,1,On\r\n";
    const auto back = ReadStepFile(file);
    QVERIFY(back);
    const StepTableContent& s = back->content;
    QCOMPARE(s.cycle, QStringLiteral("999"));
    QCOMPARE(s.rows.size(), StepFileRows);
    for (int i = 0; i < StepFileRows; ++i)
        QCOMPARE(s.rows[i][0], QString::number(i + 1));
    QCOMPARE(s.rows[0], (StepFileRow{"1", "12.0", "1.00", "9999", "59", StepFileOffMarker}));
    QCOMPARE(s.rows[1], (StepFileRow{"2", "1.0", "", "1", "1", StepFileOnMarker}));
    QCOMPARE(s.rows[2], (StepFileRow{"3", "2.5", "1.23", "0", "5", StepFileOnMarker}));
    QCOMPARE(s.rows[3], (StepFileRow{"4", "1.0", "0.10", "0", "1", StepFileOnMarker}));

    // A short file still gives twenty numbered rows, the missing ones empty.
    const auto few = ReadStepFile(crlf("Type:,KRN_ETP\nIP:,\nLocation:,\nDescription:,\nCycle:,2\n"
                                       "Step,Voltage(mV),Current(mA),Minute,Second,Output\n"));
    QVERIFY(few);
    QCOMPARE(few->content.rows.size(), StepFileRows);
    QCOMPARE(few->content.rows[19], (StepFileRow{"20"}));
    QCOMPARE(few->content.cycle, QStringLiteral("2"));
}

void TestFilesFormats::stepFileCycles_data()
{
    // Endless only where the file says 0; never for a count below one.
    QTest::addColumn<QByteArray>("cycle");
    QTest::addColumn<QString>("shown");
    QTest::newRow("zero: endless") << QByteArray("0") << "0";
    QTest::newRow("negative: one pass") << QByteArray("-4") << "1";
    QTest::newRow("fraction below one") << QByteArray("0.4") << "1";
    QTest::newRow("not a number") << QByteArray("abc") << "1";
    QTest::newRow("empty") << QByteArray() << "1";
    QTest::newRow("rounded") << QByteArray("2.6") << "3";
    QTest::newRow("above the cap") << QByteArray("5000") << "999";
}

void TestFilesFormats::stepFileCycles()
{
    QFETCH(QByteArray, cycle);
    QFETCH(QString, shown);
    const auto back = ReadStepFile(crlf("Type:,KRN_ETP\nIP:,\nLocation:,\nDescription:,\nCycle:,") + cycle
                                   + crlf("\nStep,Voltage(mV),Current(mA),Minute,Second,Output\n"));
    QVERIFY(back);
    QCOMPARE(back->content.cycle, shown);
}

void TestFilesFormats::stepMarkersAndBounds_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<StepFileRow>("row");
    const QString on = StepFileOnMarker, off = StepFileOffMarker;
    QTest::newRow("volts and seconds only") << QByteArray("1,5000,,,20,On") << StepFileRow{"1", "5.0", "", "", "20", on};
    QTest::newRow("volts and seconds, off") << QByteArray("1,5000,,,20,Off") << StepFileRow{"1", "5.0", "", "", "20", off};
    QTest::newRow("current only, no word") << QByteArray("1,,100,,,") << StepFileRow{"1", "", "0.10", "", "", on};
    QTest::newRow("minutes only") << QByteArray("1,,,3,,Off") << StepFileRow{"1", "", "", "3", "", off};
    QTest::newRow("all zero: not a step") << QByteArray("1,0,0,0,0,On") << StepFileRow{"1", "0.0", "0.00", "0", "0", ""};
    QTest::newRow("empty: not a step") << QByteArray("1,,,,,On") << StepFileRow{"1"};
    QTest::newRow("huge values bounded") << QByteArray("1,1e38,-1e38,1,1,On")
                                         << StepFileRow{"1", "999.9", "-999.90", "1", "1", on};
    QTest::newRow("largest float bounded") << QByteArray("1,340282300000000000000000000000000000000,5e30,1,1,On")
                                           << StepFileRow{"1", "999.9", "999.90", "1", "1", on};
}

void TestFilesFormats::stepMarkersAndBounds()
{
    QFETCH(QByteArray, line);
    QFETCH(StepFileRow, row);
    const auto back = ReadStepFile(crlf("Type:,KRN_ETP\nIP:,\nLocation:,\nDescription:,\nCycle:,1\n"
                                        "Step,Voltage(mV),Current(mA),Minute,Second,Output\n")
                                   + line + "\r\n");
    QVERIFY(back);
    QCOMPARE(back->content.rows[0], row);
    // What the grid then shows is written back as it was read.
    const auto again = ReadStepFile(WriteStepFile({}, back->content));
    QVERIFY(again);
    QCOMPARE(again->content.rows[0], row);
}

void TestFilesFormats::logGoldenAndRoundTrip()
{
    const LogBuffer log = sampleLog();
    const QByteArray bytes = WriteLogFile(header(), &log, 0.5f);
    QCOMPARE(bytes, crlf(goldenLog));
    const auto back = ReadLogFile(bytes);
    QVERIFY(back);
    QCOMPARE(back->content.interval, 0.5f);
    QCOMPARE(back->content.log.dataCount(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(back->content.log[i].voltage, log[i].voltage);
        QCOMPARE(back->content.log[i].current, log[i].current);
    }
    QVERIFY(back->content.log[3].isEnd());
    QCOMPARE(back->header.description, QStringLiteral("Lab, rig 2"));
}

void TestFilesFormats::logMarkerAtZeroWritesHeaderOnly()
{
    LogBuffer fresh; // marker at index 0, as right after connecting
    QCOMPARE(WriteLogFile({}, &fresh, 3.0f), crlf(logHead));
    QCOMPARE(WriteLogFile({}, nullptr, 3.0f), crlf(logHead));
    const auto back = ReadLogFile(crlf(logHead));
    QVERIFY(back);
    QCOMPARE(back->content.log.dataCount(), 0);
    QCOMPARE(back->content.interval, 3.0f);
}

void TestFilesFormats::logFullRoundTrip()
{
    // Readings as the readout gives them (0.01 V, 0.001 A).
    LogBuffer log;
    for (int i = 0; i < LogCapacity; ++i) {
        ReadoutState reading;
        reading.validReading((i * 37) % 3600 / 100.0, (i * 53) % 5000 / 1000.0, true);
        log[i] = i % 97 == 50 ? LogSample{LogNoReading, LogNoReading} : SampleOfReadout(reading);
    }
    const QByteArray bytes = WriteLogFile({}, &log, 60.0f);
    QVERIFY(bytes.endsWith("\r\n108000,"
                           + FileNumber(log[1800].voltage * 1000.0f).toLatin1() + ","
                           + FileNumber(log[1800].current * 1000.0f).toLatin1() + "\r\n"));
    const auto back = ReadLogFile(bytes);
    QVERIFY(back);
    QCOMPARE(back->content.log.dataCount(), LogCapacity);
    for (int i = 0; i < LogCapacity; ++i) {
        QCOMPARE(back->content.log[i].voltage, log[i].voltage);
        QCOMPARE(back->content.log[i].current, log[i].current);
    }
}

void TestFilesFormats::logOverLongKeepsTheFirstRows()
{
    QByteArray file = crlf(logHead);
    for (int i = 0; i < LogCapacity + 200; ++i)
        file += QByteArray::number(i * 3) + ',' + QByteArray::number(i) + ",1000\r\n";
    const auto back = ReadLogFile(file);
    QVERIFY(back);
    QCOMPARE(back->content.log.dataCount(), LogCapacity);
    QCOMPARE(back->content.log[0].voltage, 0.0f);
    QCOMPARE(back->content.log[LogCapacity - 1].voltage, float(LogCapacity - 1) / 1000.0f);
}

void TestFilesFormats::logReading_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<float>("interval");
    QTest::addColumn<QString>("samples"); // "V/C" per sample, volts and amperes
    QTest::addColumn<QString>("description");
    const QByteArray head = crlf("Type:,KRN_LOG\nIP:,10.0.0.1\nLocation:,L\nDescription:,D\nSampling:,3S\n"
                                 "Time(S),Voltage(mV),Current(mA)\n");
    QTest::newRow("edited millivolts") << head + crlf("0,2500,1000\n3,2500.7,12\n") << 3.0f << "2.5/1 2.5007/0.012"
                                       << "D";
    QTest::newRow("partial last row dropped") << head + crlf("0,1000,1000\n3,2000") << 3.0f << "1/1" << "D";
    // A row without its current is a gap: it keeps its place without a
    // reading, so the rows after it keep their ages.
    QTest::newRow("gap keeps its place") << head + crlf("0,1000,1000\n3,2000,\n6,,\n9,3000,3000\n") << 3.0f
                                         << "1/1 -1/-1 -1/-1 3/3" << "D";
    QTest::newRow("empty current at the end") << head + crlf("0,1000,1000\n3,2000,\n") << 3.0f << "1/1 -1/-1" << "D";
    QTest::newRow("unclosed quote at the end") << head + crlf("0,1000,1000\n3,\"2000,1") << 3.0f << "1/1" << "D";
    QTest::newRow("LF only") << QByteArray("Type:,KRN_LOG\nIP:,\nLocation:,L\nDescription:,D\nSampling:,0.5S\n"
                                           "Time(S),Voltage(mV),Current(mA)\n0,1000,2000\n0.5,3000,4000\n")
                             << 0.5f << "1/2 3/4" << "D";
    QTest::newRow("Latin-1") << QByteArray("Type:,KRN_LOG\r\nIP:,\r\nLocation:,L\r\nDescription:,Pr\xfc" "fung\r\n"
                                           "Sampling:,1S\r\nTime(S),Voltage(mV),Current(mA)\r\n0,1000,2000\r\n")
                             << 1.0f << "1/2" << "Prüfung";
    QTest::newRow("quoted fields") << QByteArray("Type:,\"KRN_LOG\"\r\nIP:,\r\nLocation:,L\r\n"
                                                 "Description:,\"a \"\"b\"\",\r\nc\"\r\nSampling:,\"2S\"\r\n"
                                                 "Time(S),Voltage(mV),Current(mA)\r\n\"0\",\"1,000\",2000\r\n")
                                   << 2.0f << "0/2" << "a \"b\",\r\nc";
    QTest::newRow("blank lines and spaces") << head + crlf("\n 0 , 1000 , 2000 \n\n") << 3.0f << "1/2" << "D";
    QTest::newRow("titles and text rows skipped")
        << head + crlf("Time(S),x,y\n-3,1,1\nabc,1,1\n0,1000,1000\n") << 3.0f << "1/1" << "D";
}

void TestFilesFormats::logReading()
{
    QFETCH(QByteArray, file);
    QFETCH(float, interval);
    QFETCH(QString, samples);
    QFETCH(QString, description);
    const auto back = ReadLogFile(file);
    QVERIFY(back);
    QCOMPARE(back->content.interval, interval);
    QCOMPARE(back->header.description, description);
    QStringList got;
    for (int i = 0; i < back->content.log.dataCount(); ++i)
        got << ShortestText(back->content.log[i].voltage) + u'/' + ShortestText(back->content.log[i].current);
    QCOMPARE(got.join(u' '), samples);
}

void TestFilesFormats::refused_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<int>("damagedAt"); // the line a file of the right type is damaged at; 0 none
    const LogBuffer log = sampleLog();
    const QByteArray wfg = WriteWaveformFile(header(), SampleWaveform());
    const QByteArray etp = WriteStepFile(header(), SampleSteps());
    const QByteArray lg = WriteLogFile(header(), &log, 3.0f);
    const int W = int(TableKind::Waveform), S = int(TableKind::Steps), L = int(TableKind::DataLog);
    QTest::newRow("waveform as waveform") << wfg << W << true << 0;
    QTest::newRow("steps as steps") << etp << S << true << 0;
    QTest::newRow("log as log") << lg << L << true << 0;
    QTest::newRow("log on the waveform tab") << lg << W << false << 0;
    QTest::newRow("log on the step tab") << lg << S << false << 0;
    QTest::newRow("steps on the log tab") << etp << L << false << 0;
    QTest::newRow("waveform on the step tab") << wfg << S << false << 0;
    QTest::newRow("empty file") << QByteArray() << L << false << 0;
    QTest::newRow("tag only") << crlf("Type:,KRN_LOG\n") << L << false << 2;
    QTest::newRow("log without its titles") << crlf("Type:,KRN_LOG\nIP:,\nLocation:,\nDescription:,\nSampling:,3S\n")
                                            << L << false << 6;
    QTest::newRow("steps without their titles") << etp.left(etp.indexOf("Step,")) << S << false << 6;
    QTest::newRow("waveform cut before Run") << wfg.left(wfg.indexOf("Run:")) << W << false << 10;
    QTest::newRow("waveform with a short row") << QByteArray(wfg).replace("2,3,0,1,20,4", "2,3") << W << false << 9;
    QTest::newRow("tag in lower case") << QByteArray(lg).replace("KRN_LOG", "krn_log") << L << false << 0;
    QTest::newRow("binary") << QByteArray("\x00\x01\x02\xff\xfe,\x00", 7) << L << false << 0;
    QTest::newRow("log with a negative interval") << QByteArray(lg).replace("Sampling:,3S", "Sampling:,-3S") << L << false << 5;
    QTest::newRow("log with no interval") << QByteArray(lg).replace("Sampling:,3S", "Sampling:,0S") << L << false << 5;
    QTest::newRow("log with a huge interval")
        << QByteArray(lg).replace("Sampling:,3S", "Sampling:,125088888888888888888888888888888888880S") << L << false << 5;
    QTest::newRow("log with a day's interval") << QByteArray(lg).replace("Sampling:,3S", "Sampling:,86400S") << L << true << 0;
    QTest::newRow("log with a NaN interval") << QByteArray(lg).replace("Sampling:,3S", "Sampling:,NaNS") << L << false
                                             << 5;
    QTest::newRow("log with an unclosed quote")
        << QByteArray(lg).replace("Description:,\"Lab, rig 2\"", "Description:,\"Lab, rig 2") << L << false << 4;
    QTest::newRow("steps ending in their header") << etp.left(etp.indexOf("Cycle:")) << S << false << 5;
    QTest::newRow("other csv") << crlf("Name,Value\na,1\nb,2\nc,3\nd,4\ne,5\nf,6\n") << L << false << 0;
}

void TestFilesFormats::refused()
{
    QFETCH(QByteArray, file);
    QFETCH(int, kind);
    QFETCH(bool, readable);
    QFETCH(int, damagedAt);
    TableFileDamage damage;
    switch (TableKind(kind)) {
    case TableKind::Waveform:
        QCOMPARE(ReadWaveformFile(file, WaveformFileTables{}, &damage).has_value(), readable);
        break;
    case TableKind::Steps: QCOMPARE(ReadStepFile(file, &damage).has_value(), readable); break;
    case TableKind::DataLog: QCOMPARE(ReadLogFile(file, &damage).has_value(), readable); break;
    }
    QVERIFY2(damage.line == damagedAt, qPrintable(QStringLiteral("line %1: %2").arg(damage.line).arg(damage.what)));
    QCOMPARE(damage.what.isEmpty(), damagedAt == 0);
}

QTEST_APPLESS_MAIN(TestFilesFormats)
#include "test_files_formats.moc"
