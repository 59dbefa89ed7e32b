#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVarLengthArray>

// Comma-separated fields of the table and log files.
//
// Writing: fields joined by a single comma, each line ended by CR LF. A field
// is quoted only when it must be (a comma, a double quote, a line break, or a
// blank at either end), with inner quotes doubled; every other field is
// written exactly as it stands.
//
// Reading: a field ends at a comma or a line end (CR LF, LF alone or CR
// alone); blanks around an unquoted field are dropped; a quoted field loses
// its quotes, keeps everything inside them (commas, line breaks, blanks) and
// turns doubled quotes back into one. Lines holding nothing but blanks are
// skipped.

// A field as written to a file.
QString CsvField(const QString& text);
// One line: the fields, comma-separated, with the line end.
QString CsvLine(const QStringList& fields);

struct CsvRecord {
    QStringList fields;
    // The record ended at a line end (not at the end of the text).
    bool terminated = false;
    // The record holds a quoted field that the text ended in.
    bool unclosedQuote = false;
    // The line of the text the record starts on, from 1.
    int line = 0;
};
QList<CsvRecord> ParseCsvRecords(const QString& text);

// The same records one at a time, without building a list: a long file is
// read row by row. The text must outlive the reader.
class CsvReader {
public:
    explicit CsvReader(QStringView text);
    // The next record that is not blank; false at the end.
    bool next(CsvRecord& record);
    // The next record whose line holds no double quote, as views into the
    // text (blanks around fields dropped): no copy is made. A line with a
    // quote gives Quoted and leaves the reader at its start, for next().
    enum class Plain { Record, Quoted, End };
    Plain nextPlain(QVarLengthArray<QStringView, 8>& fields, bool* terminated, int* line);

private:
    int lineAt(qsizetype at);
    void endLine(bool* terminated);

    const QChar* s_;
    qsizetype n_;
    qsizetype i_ = 0;
    int lineEnds_ = 0;
    qsizetype counted_ = 0;
};

// The text of a file: UTF-8 (a leading byte-order mark dropped), or Latin-1
// when the bytes are not valid UTF-8.
QString DecodeTableText(const QByteArray& bytes);
