// The reader of a saved group log's table rows, for any rows a damaged
// store can hold. The input's first line is the catalogue's period; each
// further line is a row, its Time, Voltage and Current split at tabs (a
// field that is missing is NULL). A log is read within its bounds, and the
// rows the saver writes for it read back the same.
#include "fuzz/group_log_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QList<QByteArray> lines = bytes.split('\n');
    GroupLogTableReader reader(lines.first().toDouble());
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].split('\t');
        auto field = [&fields](int k) {
            return k < fields.size() ? std::optional<QByteArrayView>(fields[k]) : std::nullopt;
        };
        reader.addRow(fields[0], field(1), field(2));
    }
    const GroupLog log = reader.take();
    CheckGroupLogBounds(log);

    GroupLogTableReader again(log.period);
    ForEachGroupTableRow(log, [&again](const QString& time, const QString& voltage, const QString& current) {
        again.addRow(time.toUtf8(), voltage.toUtf8(), current.toUtf8());
        return true;
    });
    const GroupLog back = again.take();
    FUZZ_CHECK(back.period == log.period);
    FUZZ_CHECK(back.blocks.size() == log.blocks.size());
    for (qsizetype k = 0; k < log.blocks.size(); ++k) {
        const GroupLogBlock& a = log.blocks[k];
        const GroupLogBlock& b = back.blocks[k];
        FUZZ_CHECK(a.slot == b.slot && a.location == b.location && a.description == b.description);
        // The saver stops at an end marker; every sample before it comes back.
        qsizetype n = 0;
        while (n < a.samples.size() && !a.samples[n].isEnd())
            ++n;
        FUZZ_CHECK(b.samples.size() == n);
        for (qsizetype i = 0; i < n; ++i)
            FUZZ_CHECK(CloseValues(b.samples[i].voltage, a.samples[i].voltage) &&
                       CloseValues(b.samples[i].current, a.samples[i].current));
    }
    return 0;
}
