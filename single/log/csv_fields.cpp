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

CsvReader::CsvReader(QStringView text)
    : s_(text.data())
    , n_(text.size())
{
}

int CsvReader::lineAt(qsizetype at)
{
    // CR LF counts as one line end, so do LF and CR alone.
    for (; counted_ < at; ++counted_)
        if (s_[counted_] == u'\n' || (s_[counted_] == u'\r' && (counted_ + 1 >= n_ || s_[counted_ + 1] != u'\n')))
            ++lineEnds_;
    return lineEnds_ + 1;
}

void CsvReader::endLine(bool* terminated)
{
    *terminated = i_ < n_;
    if (i_ < n_) {
        if (s_[i_] == u'\r' && i_ + 1 < n_ && s_[i_ + 1] == u'\n')
            i_ += 2;
        else
            ++i_;
    }
}

bool CsvReader::next(CsvRecord& record)
{
    const QChar* s = s_;
    const qsizetype n = n_;
    qsizetype& i = i_;
    while (i < n) {
        record = CsvRecord{};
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
        endLine(&record.terminated);
        if (!allBlank(record))
            return true;
    }
    return false;
}

CsvReader::Plain CsvReader::nextPlain(QVarLengthArray<QStringView, 8>& fields, bool* terminated, int* line)
{
    const QChar* s = s_;
    const qsizetype n = n_;
    while (i_ < n) {
        const qsizetype lineStart = i_;
        fields.clear();
        qsizetype i = i_;
        bool nonBlank = false;
        for (;;) {
            while (i < n && isBlank(s[i]))
                ++i;
            const qsizetype start = i;
            while (i < n && s[i] != u',' && !isLineEnd(s[i])) {
                if (s[i] == u'"')
                    return Plain::Quoted; // the reader stays at the line's start
                ++i;
            }
            qsizetype end = i;
            while (end > start && isBlank(s[end - 1]))
                --end;
            fields.append(QStringView(s + start, end - start));
            nonBlank = nonBlank || end > start;
            if (i < n && s[i] == u',') {
                ++i;
                continue;
            }
            break;
        }
        i_ = i;
        const int at = lineAt(lineStart);
        endLine(terminated);
        // Lines of nothing but blanks are skipped, as next() skips them.
        if (nonBlank || fields.size() > 1) {
            *line = at;
            return Plain::Record;
        }
    }
    return Plain::End;
}

QList<CsvRecord> ParseCsvRecords(const QString& text)
{
    QList<CsvRecord> records;
    CsvReader reader(text);
    CsvRecord record;
    while (reader.next(record))
        records.append(record);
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
