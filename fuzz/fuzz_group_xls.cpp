// The group log's .xls reader, for any bytes a file can hold: a file is
// refused or read within its bounds (slots 0..31, at most 1801 samples a
// block, finite values held to +-1e5, a period of 0 or 1 s .. a day, texts
// within their roster fields), and what was read, written and read again
// gives the same blocks with the same samples.
#include "fuzz/group_log_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<GroupLog> log = ReadGroupXls(bytes);
    if (!log)
        return 0;
    CheckGroupLogBounds(*log);
    // A file is only ever written with at least one block.
    if (log->blocks.isEmpty())
        return 0;
    const std::optional<GroupLog> again = ReadGroupXls(WriteGroupXls(*log));
    FUZZ_CHECK(again);
    FUZZ_CHECK(again->blocks.size() == log->blocks.size());
    for (qsizetype k = 0; k < log->blocks.size(); ++k) {
        const GroupLogBlock& a = log->blocks[k];
        const GroupLogBlock& b = again->blocks[k];
        FUZZ_CHECK(a.slot == b.slot);
        // Samples up to the first sentinel (-1 or -2) are written as numbers
        // and come back within seven digits.
        for (qsizetype i = 0; i < a.samples.size(); ++i) {
            const MultiSample& m = a.samples[i];
            if (m.voltage == LogNoReading || m.current == LogNoReading || m.voltage == LogEndMarker ||
                m.current == LogEndMarker)
                break;
            FUZZ_CHECK(i < b.samples.size());
            FUZZ_CHECK(CloseValues(b.samples[i].voltage, m.voltage) && CloseValues(b.samples[i].current, m.current));
        }
    }
    return 0;
}
