#include "single/log/table_files.h"

#include "common/number_format.h"
#include "common/parse_unit_value.h"
#include "single/log/csv_fields.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// Lines a file of each type holds at least: the four common lines and the
// lines before its rows (the waveform file has no rows).
constexpr int WaveformFileLines = 10;
constexpr int StepFileHeaderLines = 6;
constexpr int LogFileHeaderLines = 6;

const QString StepOnText = QStringLiteral("On");
const QString StepOffText = QStringLiteral("Off");

QString headerLines(TableKind kind, const TableFileHeader& header)
{
    return CsvLine({QStringLiteral("Type:"), TableTag(kind)}) + CsvLine({QStringLiteral("IP:"), header.ip})
        + CsvLine({QStringLiteral("Location:"), header.location})
        + CsvLine({QStringLiteral("Description:"), header.description});
}

QString milli(const QString& cell)
{
    return FileNumber(ParseUnitValue(cell) * 1000.0f);
}

QString field(const CsvRecord& record, int index)
{
    return index < record.fields.size() ? record.fields[index] : QString();
}

// What line `index` (from 0) of each format's header holds, for a damage report.
QString headerLineName(TableKind kind, int index)
{
    static const char* common[4] = {"the type", "the address", "the location", "the description"};
    if (index < 4)
        return QLatin1String(common[index]);
    switch (kind) {
    case TableKind::Waveform: {
        static const char* lines[6] = {"the preset names", "the preset voltages", "the dwell times",
                                       "the transit names", "the transit times", "the run pair"};
        return QLatin1String(lines[std::min(index - 4, 5)]);
    }
    case TableKind::Steps: return index == 4 ? QStringLiteral("the cycle count") : QStringLiteral("the column titles");
    case TableKind::DataLog:
        return index == 4 ? QStringLiteral("the sampling interval") : QStringLiteral("the column titles");
    }
    return QString();
}

void report(TableFileDamage* damage, int line, const QString& what)
{
    if (damage)
        *damage = {line, what};
}

// The header records of a file of `kind` (its first `minimumLines`), read
// from `reader`; nullopt when its tag is another one or its header is
// damaged: a quoted field there that is never closed, or a file that ends
// before its header does.
std::optional<QList<CsvRecord>> recordsOf(CsvReader& reader, TableKind kind, int minimumLines,
                                          TableFileHeader& header, TableFileDamage* damage)
{
    QList<CsvRecord> records;
    CsvRecord record;
    while (records.size() < minimumLines && reader.next(record)) {
        if (records.isEmpty() && field(record, 1) != TableTag(kind))
            return std::nullopt;
        if (record.unclosedQuote) {
            report(damage, record.line,
                   QStringLiteral("a quoted text in %1 is never closed").arg(headerLineName(kind, int(records.size()))));
            return std::nullopt;
        }
        records.append(record);
    }
    if (records.isEmpty())
        return std::nullopt;
    if (records.size() < minimumLines) {
        const int missing = int(records.size());
        report(damage, records.last().line + 1,
               QStringLiteral("the file ends before %1").arg(headerLineName(kind, missing)));
        return std::nullopt;
    }
    header.ip = field(records[1], 1);
    header.location = field(records[2], 1);
    header.description = field(records[3], 1);
    return records;
}

// A header row that holds fewer fields than it needs.
bool shortRow(const CsvRecord& record, qsizetype fields, TableKind kind, int index, TableFileDamage* damage)
{
    if (record.fields.size() >= fields)
        return false;
    report(damage, record.line,
           QStringLiteral("%1 hold %2 fields where %3 are needed")
               .arg(headerLineName(kind, index))
               .arg(record.fields.size())
               .arg(fields));
    return true;
}

// A cell of a waveform grid as the cell editor leaves it: the value in plain
// decimal form, within 0..max; an empty cell stays empty.
QString clampedCell(float value, float max)
{
    return ShortestText(std::clamp(value, 0.0f, max));
}

QString clampedCellText(const QString& text, float max)
{
    return text.isEmpty() ? QString() : clampedCell(ParseUnitValue(text), max);
}

// The output field of a step line: "On" for the on marker (or the word), an
// empty field for no marker, "Off" for anything else.
QString outputField(const QString& marker)
{
    if (marker == StepFileOnMarker || marker == StepOnText)
        return StepOnText;
    if (marker.isEmpty())
        return QString();
    return StepOffText;
}

QString stepCell(const QString& text, const QString& pattern, float divisor, float low, float high)
{
    if (text.isEmpty())
        return QString();
    return FormatNumber(std::clamp(ParseUnitValue(text) / divisor, low, high), pattern);
}

bool startsWithDigit(QStringView text)
{
    return !text.isEmpty() && text[0] >= u'0' && text[0] <= u'9';
}

} // namespace

const std::array<QString, 6>& WaveformRunItems()
{
    static const std::array<QString, 6> items{QStringLiteral("A-B"), QStringLiteral("A-C"), QStringLiteral("B-A"),
                                              QStringLiteral("B-C"), QStringLiteral("C-A"), QStringLiteral("C-B")};
    return items;
}

namespace {

// FileNumber's text at `out` (room for ShortestTextMaxChars); returns the end.
char* writeFileNumber(char* out, float value)
{
    // Whole numbers of up to seven digits (most millivolt values) are their
    // own shortest form; writing them directly keeps a full log fast.
    if (std::fabs(value) < 1e7f && value == std::trunc(value))
        return std::to_chars(out, out + ShortestTextMaxChars, static_cast<qint32>(value)).ptr;
    return WriteShortestText(out, value);
}

} // namespace

QString FileNumber(float value)
{
    char buf[ShortestTextMaxChars];
    return QString::fromLatin1(buf, writeFileNumber(buf, value) - buf);
}

// ---------------------------------------------------------------- writing

QByteArray WriteWaveformFile(const TableFileHeader& header, const WaveformFileTables& t)
{
    QString text = headerLines(TableKind::Waveform, header);
    text += CsvLine({QString(), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    text += CsvLine({QStringLiteral("Voltage(mV)"), milli(t.voltageRow[1]), milli(t.voltageRow[2]),
                     milli(t.voltageRow[3])});
    text += CsvLine(QStringList(t.timeRow.begin(), t.timeRow.end()));
    text += CsvLine(QStringList(t.transitNames.begin(), t.transitNames.end()));
    text += CsvLine(QStringList(t.transitTimes.begin(), t.transitTimes.end()));
    text += CsvLine({QStringLiteral("Run:"), t.run});
    return text.toUtf8();
}

QByteArray WriteStepFile(const TableFileHeader& header, const StepTableContent& steps)
{
    QString text = headerLines(TableKind::Steps, header);
    text += CsvLine({QStringLiteral("Cycle:"), steps.cycle});
    text += CsvLine({QStringLiteral("Step"), QStringLiteral("Voltage(mV)"), QStringLiteral("Current(mA)"),
                     QStringLiteral("Minute"), QStringLiteral("Second"), QStringLiteral("Output")});
    for (const StepFileRow& row : steps.rows) {
        text += CsvLine({row[0], row[1].isEmpty() ? QString() : milli(row[1]),
                         row[2].isEmpty() ? QString() : milli(row[2]), row[3], row[4], outputField(row[5])});
    }
    return text.toUtf8();
}

QByteArray WriteLogFile(const TableFileHeader& header, const LogBuffer* log, float interval)
{
    QString text = headerLines(TableKind::DataLog, header);
    text += CsvLine({QStringLiteral("Sampling:"), FileNumber(interval) + u'S'});
    text += CsvLine({QStringLiteral("Time(S)"), QStringLiteral("Voltage(mV)"), QStringLiteral("Current(mA)")});
    QByteArray bytes = text.toUtf8();
    if (log) {
        // The rows are plain ASCII: written as bytes, with no text in between.
        const int count = log->dataCount();
        constexpr int RowMaxChars = 3 * ShortestTextMaxChars + 4;
        bytes.reserve(bytes.size() + qsizetype(count) * 24 + RowMaxChars);
        char row[RowMaxChars];
        for (int i = 0; i < count; ++i) {
            const LogSample& s = (*log)[i];
            char* out = writeFileNumber(row, static_cast<float>(i) * interval);
            *out++ = ',';
            out = writeFileNumber(out, s.voltage * 1000.0f);
            *out++ = ',';
            out = writeFileNumber(out, s.current * 1000.0f);
            *out++ = '\r';
            *out++ = '\n';
            bytes.append(row, out - row);
        }
    }
    return bytes;
}

// ---------------------------------------------------------------- reading

QString TableFileTag(const QByteArray& bytes)
{
    const QString text = DecodeTableText(bytes);
    CsvReader reader(text);
    CsvRecord first;
    return reader.next(first) ? field(first, 1) : QString();
}

std::optional<TableFile<WaveformFileTables>> ReadWaveformFile(const QByteArray& bytes, const WaveformFileTables& current,
                                                              TableFileDamage* damage)
{
    TableFile<WaveformFileTables> file;
    constexpr TableKind kind = TableKind::Waveform;
    const QString text = DecodeTableText(bytes);
    CsvReader reader(text);
    const auto records = recordsOf(reader, kind, WaveformFileLines, file.header, damage);
    if (!records)
        return std::nullopt;
    const CsvRecord& volts = (*records)[5];
    const CsvRecord& times = (*records)[6];
    const CsvRecord& transits = (*records)[8];
    const CsvRecord& run = (*records)[9];
    if (shortRow(volts, 4, kind, 5, damage) || shortRow(times, 4, kind, 6, damage)
        || shortRow(transits, 6, kind, 8, damage) || shortRow(run, 2, kind, 9, damage))
        return std::nullopt;

    WaveformFileTables& t = file.content;
    t = current;
    for (int i = 1; i <= 3; ++i) {
        t.voltageRow[std::size_t(i)] = clampedCell(ParseUnitValue(volts.fields[i]) / 1000.0f, MaxPresetCell);
        t.timeRow[std::size_t(i)] = clampedCellText(times.fields[i], MaxPresetCell);
    }
    for (int k = 0; k < 6; ++k)
        t.transitTimes[std::size_t(k)] = clampedCellText(transits.fields[k], MaxTransitCell);
    const auto& items = WaveformRunItems();
    if (std::find(items.begin(), items.end(), run.fields[1]) != items.end())
        t.run = run.fields[1];
    return file;
}

std::optional<TableFile<StepTableContent>> ReadStepFile(const QByteArray& bytes, TableFileDamage* damage)
{
    TableFile<StepTableContent> file;
    const QString text = DecodeTableText(bytes);
    CsvReader reader(text);
    const auto records = recordsOf(reader, TableKind::Steps, StepFileHeaderLines, file.header, damage);
    if (!records)
        return std::nullopt;
    StepTableContent& steps = file.content;
    // Endless (0) only where the file holds a plain 0, as TextCycle takes it:
    // a negative count or text that is no number is a single pass.
    const QString cycleText = field((*records)[4], 1);
    bool number = false;
    const float typed = QString(cycleText).replace(u',', u'.').toFloat(&number);
    const float cycles =
        number && typed == 0 ? 0.0f : std::clamp(ParseUnitValue(cycleText), 1.0f, float(MaxStepFileCycles));
    steps.cycle = FormatNumber(cycles, QStringLiteral("0"));

    CsvRecord rec;
    while (steps.rows.size() < StepFileRows && reader.next(rec)) {
        // Step lines start with a step number; the column titles do not.
        if (!(ParseUnitValue(field(rec, 0)) > 0.0f) || rec.fields.size() < 6)
            continue;
        StepFileRow row;
        row[1] = stepCell(rec.fields[1], QStringLiteral("0.0"), 1000.0f, -MaxStepCellValue, MaxStepCellValue);
        row[2] = stepCell(rec.fields[2], QStringLiteral("0.00"), 1000.0f, -MaxStepCellValue, MaxStepCellValue);
        row[3] = stepCell(rec.fields[3], QStringLiteral("0"), 1.0f, 0.0f, float(MaxStepFileMinutes));
        row[4] = stepCell(rec.fields[4], QStringLiteral("0"), 1.0f, 0.0f, float(MaxStepFileSeconds));
        // A row is a step when any of its values is above 0, whichever
        // cells it leaves empty; a step without a word is on.
        bool step = false;
        for (int c = 1; c <= 4; ++c)
            step = step || ParseUnitValue(row[c]) > 0.0f;
        if (step)
            row[5] = rec.fields[5].compare(StepOffText, Qt::CaseInsensitive) == 0 ? StepFileOffMarker
                                                                                 : StepFileOnMarker;
        steps.rows.append(row);
    }
    while (steps.rows.size() < StepFileRows)
        steps.rows.append(StepFileRow{});
    for (int i = 0; i < StepFileRows; ++i)
        steps.rows[i][0] = QString::number(i + 1);
    return file;
}

std::optional<TableFile<LogFileContent>> ReadLogFile(const QByteArray& bytes, TableFileDamage* damage)
{
    TableFile<LogFileContent> file;
    const QString text = DecodeTableText(bytes);
    CsvReader reader(text);
    const auto records = recordsOf(reader, TableKind::DataLog, LogFileHeaderLines, file.header, damage);
    if (!records)
        return std::nullopt;
    LogFileContent& content = file.content;
    const CsvRecord& sampling = (*records)[4];
    content.interval = ParseUnitValue(field(sampling, 1));
    // Only a damaged file has no positive sampling interval of at most a day:
    // its sample ages would not read back (a negative age is taken for a
    // title), so the log could not be saved and opened again whole.
    if (!std::isfinite(content.interval) || content.interval <= 0 || content.interval > MaxLogFileInterval) {
        report(damage, sampling.line,
               QStringLiteral("the sampling interval \"%1\" is not a time above 0 and up to %2 seconds")
                   .arg(field(sampling, 1))
                   .arg(MaxLogFileInterval, 0, 'f', 0));
        return std::nullopt;
    }
    int count = 0;
    // Rows are read as views into the text, without a copy; a row with a
    // quoted field goes through the general reader.
    QVarLengthArray<QStringView, 8> fields;
    CsvRecord quoted;
    while (count < LogCapacity) {
        bool terminated = false;
        int line = 0;
        const CsvReader::Plain got = reader.nextPlain(fields, &terminated, &line);
        if (got == CsvReader::Plain::End)
            break;
        if (got == CsvReader::Plain::Quoted) {
            if (!reader.next(quoted))
                break;
            fields.clear();
            for (const QString& f : quoted.fields)
                fields.append(f);
            terminated = quoted.terminated;
        }
        // Data lines start with the sample's age; the titles do not.
        if (fields.isEmpty() || !startsWithDigit(fields[0]))
            continue;
        const bool complete = fields.size() >= 3 && !fields[1].isEmpty() && !fields[2].isEmpty();
        if (complete) {
            content.log[count] = LogSample{ParseUnitValue(fields[1]) / 1000.0f, ParseUnitValue(fields[2]) / 1000.0f};
        } else if (terminated) {
            // A gap: the row keeps its place, without a reading.
            content.log[count] = LogSample{LogNoReading, LogNoReading};
        } else {
            // The file ends inside the row: what it holds may be cut too.
            continue;
        }
        ++count;
    }
    if (count < LogCapacity)
        content.log.markEnd(count);
    return file;
}
