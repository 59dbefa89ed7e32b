#pragma once
#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <optional>

struct ExportRefusal;

// What /api/readings and /api/events ask of the recording.
struct RecordQuery {
    QString supply;   // as recorded ("slot-03"); empty for events of all
    qint64 from = 0;  // inclusive
    qint64 to = 0;    // inclusive (the query's "to" is exclusive)
    bool json = false;
    int points = 0;   // 0: every reading
};

// supply=S&from=T&to=T[&format=json][&points=N]. Times as krn-record takes
// them, or milliseconds since the epoch; "to" defaults to now and "from"
// to an hour before "to". Nothing (and why) when the query is not usable.
std::optional<RecordQuery> ParseRecordQuery(const QByteArray& query, bool events, qint64 nowMs, QString* error);

// The tier a chart `points` wide reads over `spanMs`, as the history window
// picks it: the coarsest whose windows span at most two points; 0 (the
// readings) when even the finest is wider.
int TierForPoints(qint64 spanMs, int points);

// The answers, written as the reader streams the rows (on the exporting
// thread); false when the recording could not be read to the end. A refusal
// (no recording, no such supply) is set before anything is written.
bool WriteReadings(const QString& folder, const RecordQuery& query, QIODevice& out, ExportRefusal& refusal);
bool WriteEvents(const QString& folder, const RecordQuery& query, QIODevice& out, ExportRefusal& refusal);
