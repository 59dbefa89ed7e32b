// The readers of the table and log files ("KRN_ETP", "KRN_LOG", "KRN_WFG"),
// for any bytes a file can hold: a file is refused or read within its bounds
// (exactly 20 step rows numbered 1 to 20, at most 1801 log samples), and what
// was read, written again, reads back the same (numbers within the shortest
// form's seven digits).
#include "fuzz/fuzz_check.h"
#include "single/log/table_files.h"

#include <cmath>

namespace {

bool Close(float a, float b)
{
    if (a == b)
        return true;
    if (!std::isfinite(a) || !std::isfinite(b))
        return false;
    return std::fabs(a - b) <= 1e-5f * std::max(std::fabs(a), std::fabs(b)) + 1e-6f;
}

void CheckSteps(const QByteArray& bytes)
{
    const auto steps = ReadStepFile(bytes);
    if (!steps)
        return;
    const QList<StepFileRow>& rows = steps->content.rows;
    FUZZ_CHECK(rows.size() == StepFileRows);
    for (int i = 0; i < rows.size(); ++i)
        FUZZ_CHECK(rows[i][0] == QString::number(i + 1));
    bool numeric = false;
    const int cycles = steps->content.cycle.toInt(&numeric);
    FUZZ_CHECK(numeric && cycles >= 0 && cycles <= MaxStepFileCycles);
    // Voltages and currents are bounded as typed cells are; a row is a step
    // (and has a marker) when any of its values is above 0.
    for (const StepFileRow& row : rows) {
        bool step = false;
        for (int c = 1; c <= 4; ++c) {
            step = step || row[c].toFloat() > 0;
            if (c <= 2)
                FUZZ_CHECK(std::fabs(row[c].toFloat()) <= MaxStepCellValue);
        }
        FUZZ_CHECK(row[5].isEmpty() != step);
    }
    // Written and read again: the step numbers, minutes, seconds, markers
    // and the cycle count come back exactly, voltages and currents within
    // the shortest form's seven digits.
    const auto again = ReadStepFile(WriteStepFile(steps->header, steps->content));
    FUZZ_CHECK(again);
    FUZZ_CHECK(again->content.cycle == steps->content.cycle);
    for (int i = 0; i < rows.size(); ++i) {
        const StepFileRow& back = again->content.rows[i];
        for (int c : {0, 3, 4, 5})
            FUZZ_CHECK(back[c] == rows[i][c]);
        for (int c : {1, 2}) {
            FUZZ_CHECK(back[c].isEmpty() == rows[i][c].isEmpty());
            FUZZ_CHECK(Close(back[c].toFloat(), rows[i][c].toFloat()));
        }
    }
    FUZZ_CHECK(again->header.location == steps->header.location);
    FUZZ_CHECK(again->header.description == steps->header.description);
}

void CheckLog(const QByteArray& bytes)
{
    const auto log = ReadLogFile(bytes);
    if (!log)
        return;
    const LogBuffer& samples = log->content.log;
    const int n = samples.dataCount();
    FUZZ_CHECK(n >= 0 && n <= LogCapacity);
    // A log is read only with a positive interval of at most a day, so its
    // sample ages always read back and the round trip holds for every log.
    FUZZ_CHECK(log->content.interval > 0 && log->content.interval <= MaxLogFileInterval);
    const auto again = ReadLogFile(WriteLogFile(log->header, &samples, log->content.interval));
    FUZZ_CHECK(again);
    FUZZ_CHECK(again->content.log.dataCount() == n);
    for (int i = 0; i < n; ++i) {
        FUZZ_CHECK(Close(again->content.log[i].voltage, samples[i].voltage));
        FUZZ_CHECK(Close(again->content.log[i].current, samples[i].current));
    }
    FUZZ_CHECK(Close(again->content.interval, log->content.interval));
    FUZZ_CHECK(again->header.location == log->header.location);
    FUZZ_CHECK(again->header.description == log->header.description);
}

void CheckWaveform(const QByteArray& bytes)
{
    const WaveformFileTables current;
    const auto wave = ReadWaveformFile(bytes, current);
    if (!wave)
        return;
    const auto again = ReadWaveformFile(WriteWaveformFile(wave->header, wave->content), current);
    FUZZ_CHECK(again);
    FUZZ_CHECK(again->content == wave->content);
    FUZZ_CHECK(again->header.location == wave->header.location);
    FUZZ_CHECK(again->header.description == wave->header.description);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    CheckSteps(bytes);
    CheckLog(bytes);
    CheckWaveform(bytes);
    return 0;
}
