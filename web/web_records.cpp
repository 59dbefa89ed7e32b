#include "web/web_records.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include <iterator>

#include "record/csv_export.h"
#include "record/record_reader.h"
#include "record/record_schema.h"
#include "record/time_text.h"
#include "web/web_export.h"

namespace {

constexpr qint64 kHourMs = 3600 * 1000;
constexpr int kMinPoints = 10;
constexpr int kMaxPoints = 10000;
// JSON is handed on in slices of about this size.
constexpr qsizetype kSlice = 64 * 1024;

std::optional<qint64> TimeValue(const QString& text, qint64 nowMs)
{
    bool number = false;
    const qint64 ms = text.toLongLong(&number);
    if (number && !text.startsWith(QLatin1Char('-')) && !text.startsWith(QLatin1Char('+')))
        return ms;
    return ParseTimeArgument(text, nowMs);
}

QByteArray ErrorJson(const QString& message)
{
    QJsonObject o{{QStringLiteral("ok"), false}, {QStringLiteral("message"), message}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

void Refuse(ExportRefusal& refusal, int status, const QString& message)
{
    refusal.status = status;
    refusal.json = ErrorJson(message);
}

// The recording is there and holds the supply.
bool CheckRecording(const RecordReader& reader, const QString& folder, const QString& supply, ExportRefusal& refusal)
{
    if (folder.isEmpty() || reader.files().isEmpty()) {
        Refuse(refusal, 503, QStringLiteral("no recording (the bench records with --record-dir)"));
        return false;
    }
    if (!supply.isEmpty() && !reader.supplyNames().contains(supply)) {
        Refuse(refusal, 404, QStringLiteral("no supply %1 in the recording").arg(supply));
        return false;
    }
    return true;
}

QByteArray Milli(qint64 value, int decimals)
{
    return ScaledDecimal(value, decimals);
}

// A JSON array written element by element in slices.
class JsonArrayWriter {
public:
    explicit JsonArrayWriter(QIODevice& out) : out_(out) { buffer_ = "["; }
    QByteArray& next()
    {
        if (count_++ > 0)
            buffer_ += ',';
        return buffer_;
    }
    bool maybeFlush() { return buffer_.size() < kSlice || flush(); }
    bool finish()
    {
        buffer_ += ']';
        return flush();
    }

private:
    bool flush()
    {
        const bool ok = out_.write(buffer_) == buffer_.size();
        buffer_.clear();
        return ok;
    }
    QIODevice& out_;
    QByteArray buffer_;
    qint64 count_ = 0;
};

QByteArray JsonString(const QString& text)
{
    // QJsonDocument escapes quotes, controls and the rest as JSON needs.
    QByteArray doc = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return doc.mid(1, doc.size() - 2);
}

} // namespace

std::optional<RecordQuery> ParseRecordQuery(const QByteArray& query, bool events, qint64 nowMs, QString* error)
{
    const QUrlQuery q(QString::fromUtf8(query));
    RecordQuery out;
    auto value = [&q](const char* key) { return q.queryItemValue(QLatin1String(key), QUrl::FullyDecoded); };
    const QString supply = value("supply").trimmed();
    if (!supply.isEmpty())
        out.supply = CanonicalSupplyName(supply);
    if (!events && out.supply.isEmpty()) {
        *error = QStringLiteral("supply= names the supply (single, slot-03)");
        return std::nullopt;
    }
    qint64 to = nowMs;
    if (const QString t = value("to"); !t.isEmpty()) {
        const std::optional<qint64> parsed = TimeValue(t, nowMs);
        if (!parsed) {
            *error = QStringLiteral("to= needs a time (ISO 8601, now, -2h or milliseconds)");
            return std::nullopt;
        }
        to = *parsed;
    }
    qint64 from = to - kHourMs;
    if (const QString f = value("from"); !f.isEmpty()) {
        const std::optional<qint64> parsed = TimeValue(f, nowMs);
        if (!parsed) {
            *error = QStringLiteral("from= needs a time (ISO 8601, now, -2h or milliseconds)");
            return std::nullopt;
        }
        from = *parsed;
    }
    if (from >= to) {
        *error = QStringLiteral("from must come before to (the range is empty)");
        return std::nullopt;
    }
    out.from = from;
    out.to = to - 1;
    const QString format = value("format");
    if (!format.isEmpty() && format != QLatin1String("csv") && format != QLatin1String("json")) {
        *error = QStringLiteral("format= is csv or json");
        return std::nullopt;
    }
    out.json = format == QLatin1String("json") || events;
    if (const QString p = value("points"); !p.isEmpty()) {
        bool ok = false;
        out.points = p.toInt(&ok);
        if (!ok || out.points < kMinPoints || out.points > kMaxPoints || !out.json) {
            *error = QStringLiteral("points= is %1..%2, with format=json").arg(kMinPoints).arg(kMaxPoints);
            return std::nullopt;
        }
    }
    return out;
}

int TierForPoints(qint64 spanMs, int points)
{
    if (points <= 0)
        return 0;
    const double msPerPoint = double(spanMs) / points;
    int tier = 0;
    for (int seconds : TierSeconds)
        if (seconds * 1000.0 <= 2 * msPerPoint)
            tier = seconds;
    return tier;
}

bool WriteReadings(const QString& folder, const RecordQuery& query, QIODevice& out, ExportRefusal& refusal)
{
    const RecordReader reader(folder);
    if (!CheckRecording(reader, folder, query.supply, refusal))
        return false;
    if (!query.json) {
        ExportRequest request;
        request.from = query.from;
        request.to = query.to;
        request.supplies = {query.supply};
        return bool(ExportCsv(reader, request, out));
    }
    JsonArrayWriter writer(out);
    bool writeFailed = false;
    const int tier = TierForPoints(query.to - query.from + 1, query.points);
    if (tier > 0) {
        QList<TierWindow> windows;
        const StoreResult r = reader.tiers(query.supply, tier, query.from, query.to, windows);
        if (!r)
            return false;
        for (const TierWindow& w : std::as_const(windows)) {
            QByteArray& b = writer.next();
            b += "{\"t\":" + QByteArray::number(w.start);
            if (w.n > 0) {
                const double v = double(w.mvSum) / double(w.n) / 1000.0;
                const double i = double(w.maSum) / double(w.n) / 1000.0;
                b += ",\"v\":" + QByteArray::number(v, 'g', 8) + ",\"i\":" + QByteArray::number(i, 'g', 8) +
                     ",\"p\":" + QByteArray::number(v * i, 'g', 8) + ",\"v_min\":" + Milli(w.mvMin, 3) +
                     ",\"v_max\":" + Milli(w.mvMax, 3) + ",\"i_min\":" + Milli(w.maMin, 3) +
                     ",\"i_max\":" + Milli(w.maMax, 3);
            } else {
                b += ",\"v\":null,\"i\":null,\"p\":null,\"v_min\":null,\"v_max\":null,\"i_min\":null,\"i_max\":null";
            }
            b += ",\"n\":" + QByteArray::number(w.n) + ",\"missed\":" + QByteArray::number(w.missed) + '}';
            if (!writer.maybeFlush())
                return false;
        }
        return writer.finish();
    }
    const StoreResult r = reader.readings({query.supply}, query.from, query.to, [&](const RecordedReading& row) {
        QByteArray& b = writer.next();
        b += "{\"t\":" + QByteArray::number(row.time);
        if (row.ok)
            b += ",\"v\":" + Milli(row.mv, 3) + ",\"i\":" + Milli(row.ma, 3) + ",\"p\":" + Milli(row.mv * row.ma, 6) + '}';
        else
            b += ",\"v\":null,\"i\":null,\"p\":null}";
        if (!writer.maybeFlush())
            writeFailed = true;
        return !writeFailed;
    });
    return r && !writeFailed && writer.finish();
}

bool WriteEvents(const QString& folder, const RecordQuery& query, QIODevice& out, ExportRefusal& refusal)
{
    const RecordReader reader(folder);
    if (!CheckRecording(reader, folder, query.supply, refusal))
        return false;
    JsonArrayWriter writer(out);
    bool writeFailed = false;
    const QStringList supplies = query.supply.isEmpty() ? QStringList() : QStringList{query.supply};
    const StoreResult r = reader.events(supplies, query.from, query.to, [&](const RecordedEvent& e) {
        QByteArray& b = writer.next();
        b += "{\"t\":" + QByteArray::number(e.time) + ",\"supply\":" + JsonString(e.supply) +
             ",\"event\":" + JsonString(e.name) + ",\"detail\":" + JsonString(e.detail) + '}';
        if (!writer.maybeFlush())
            writeFailed = true;
        return !writeFailed;
    });
    return r && !writeFailed && writer.finish();
}
