#include "record/csv_export.h"

#include "record/time_text.h"

namespace {

constexpr qsizetype kChunk = 64 * 1024;

// A field quoted only when it must be: a comma, a quote, a line break, or a
// blank at either end.
QByteArray csvField(const QString& text)
{
    const bool quote = text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"')) ||
                       text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')) ||
                       (!text.isEmpty() && (text.front().isSpace() || text.back().isSpace()));
    if (!quote)
        return text.toUtf8();
    QString doubled = text;
    doubled.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return '"' + doubled.toUtf8() + '"';
}

class ChunkedWriter {
public:
    explicit ChunkedWriter(QIODevice& out) : out_(out) { buffer_.reserve(kChunk + 256); }
    QByteArray& buffer() { return buffer_; }
    bool maybeFlush() { return buffer_.size() < kChunk || flush(); }
    bool flush()
    {
        const bool ok = out_.write(buffer_) == buffer_.size();
        buffer_.clear();
        return ok;
    }

private:
    QIODevice& out_;
    QByteArray buffer_;
};

} // namespace

QByteArray ScaledDecimal(qint64 value, int decimals)
{
    qint64 scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    const bool negative = value < 0;
    const qint64 magnitude = negative ? -value : value;
    QByteArray text = QByteArray::number(magnitude / scale);
    qint64 fraction = magnitude % scale;
    if (fraction != 0) {
        QByteArray digits = QByteArray::number(fraction).rightJustified(decimals, '0');
        while (digits.endsWith('0'))
            digits.chop(1);
        text += '.' + digits;
    }
    return negative ? '-' + text : text;
}

StoreResult ExportCsv(const RecordReader& reader, const ExportRequest& request, QIODevice& out,
                      const ExportProgress& progress, const ExportCancelled& cancelled)
{
    ChunkedWriter writer(out);
    LocalTimeText times;
    qint64 rows = 0;
    qint64 lastTime = request.from;
    bool writeFailed = false;
    bool wasCancelled = false;
    auto tick = [&](qint64 time) {
        ++rows;
        lastTime = time;
        if (!writer.maybeFlush())
            writeFailed = true;
        if (progress && rows % 50000 == 0)
            progress(rows, time);
        if (cancelled && rows % 4096 == 0 && cancelled())
            wasCancelled = true;
        return !writeFailed && !wasCancelled;
    };
    StoreResult result;
    if (request.events) {
        writer.buffer() += "time,supply,event,detail\n";
        result = reader.events(request.supplies, request.from, request.to, [&](const RecordedEvent& e) {
            QByteArray& b = writer.buffer();
            b += times.format(e.time).toLatin1();
            b += ',';
            b += csvField(e.supply);
            b += ',';
            b += csvField(e.name);
            b += ',';
            b += csvField(e.detail);
            b += '\n';
            return tick(e.time);
        });
    } else {
        writer.buffer() += "time,supply,voltage_V,current_A,power_W,status\n";
        result = reader.readings(request.supplies, request.from, request.to, [&](const RecordedReading& r) {
            QByteArray& b = writer.buffer();
            b += times.format(r.time).toLatin1();
            b += ',';
            b += csvField(r.supply);
            if (r.ok) {
                b += ',';
                b += ScaledDecimal(r.mv, 3);
                b += ',';
                b += ScaledDecimal(r.ma, 3);
                b += ',';
                // Power is volts times amperes: millivolts times milliamperes
                // are microwatts, exact.
                b += ScaledDecimal(r.mv * r.ma, 6);
                b += ",ok\n";
            } else {
                b += ",,,,no_reply\n";
            }
            return tick(r.time);
        });
    }
    if (!writer.flush() || writeFailed)
        return StoreResult::failure(QStringLiteral("cannot write the output: %1").arg(out.errorString()));
    if (wasCancelled)
        return StoreResult::failure(QStringLiteral("cancelled"));
    if (progress)
        progress(rows, lastTime);
    return result;
}
