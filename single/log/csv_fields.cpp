#include "single/log/csv_fields.h"

#include <QStringDecoder>

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

bool isLineEnd(QChar c)
{
    return c == u'\r' || c == u'\n';
}

bool needsQuotes(const QString& text)
{
    if (text.isEmpty())
        return false;
    if (isBlank(text.front()) || isBlank(text.back()))
        return true;
    for (QChar c : text)
        if (c == u',' || c == u'"' || isLineEnd(c))
            return true;
    return false;
}

bool allBlank(const CsvRecord& r)
{
    for (const QString& f : r.fields)
        if (!f.isEmpty())
            return false;
    return r.fields.size() <= 1;
}

} // namespace

QString CsvField(const QString& text)
{
    if (!needsQuotes(text))
        return text;
    QString quoted = text;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString CsvLine(const QStringList& fields)
{
    QString line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += u',';
        line += CsvField(fields[i]);
    }
    line += QStringLiteral("\r\n");
    return line;
}

QList<CsvRecord> ParseCsvRecords(const QString& text)
{
    QList<CsvRecord> records;
    const qsizetype n = text.size();
    const QChar* s = text.constData();
    qsizetype i = 0;
    // Line ends before `i`: CR LF counts once, so do LF and CR alone.
    int lineEnds = 0;
    qsizetype counted = 0;
    const auto lineAt = [&](qsizetype at) {
        for (; counted < at; ++counted)
            if (s[counted] == u'\n' || (s[counted] == u'\r' && (counted + 1 >= n || s[counted + 1] != u'\n')))
                ++lineEnds;
        return lineEnds + 1;
    };
    while (i < n) {
        CsvRecord record;
        record.line = lineAt(i);
        // One record: fields until a line end outside quotes, or the end.
        for (;;) {
            while (i < n && isBlank(s[i]))
                ++i;
            QString field;
            if (i < n && s[i] == u'"') {
                ++i;
                bool closed = false;
                while (i < n) {
                    if (s[i] == u'"') {
                        if (i + 1 < n && s[i + 1] == u'"') {
                            field += u'"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        closed = true;
                        break;
                    }
                    field += s[i++];
                }
                if (!closed)
                    record.unclosedQuote = true;
                // Anything after the closing quote, up to the field's end,
                // is kept as written; blanks there are dropped.
                const qsizetype start = i;
                while (i < n && s[i] != u',' && !isLineEnd(s[i]))
                    ++i;
                field += QStringView(s + start, i - start).trimmed();
            } else {
                const qsizetype start = i;
                while (i < n && s[i] != u',' && !isLineEnd(s[i]))
                    ++i;
                qsizetype end = i;
                while (end > start && isBlank(s[end - 1]))
                    --end;
                field = QString(s + start, end - start);
            }
            record.fields.append(field);
            if (i < n && s[i] == u',') {
                ++i;
                continue;
            }
            break;
        }
        if (i < n) {
            // A line end: CR LF, LF or CR.
            record.terminated = true;
            if (s[i] == u'\r' && i + 1 < n && s[i + 1] == u'\n')
                i += 2;
            else
                ++i;
        }
        if (!allBlank(record))
            records.append(record);
    }
    return records;
}

QString DecodeTableText(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(bytes);
}
