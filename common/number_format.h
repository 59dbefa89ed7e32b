#pragma once
#include <QDateTime>
#include <QString>

// Number formats shared by every window and file.
//
// A pattern is a run of "0" digits with an optional "." and more "0" digits,
// optionally followed by a literal unit text: "0", "0000", "0.00", "00.0",
// "0.0V", "0.00A", "0W". The digits before the point are the minimum width of
// the integer part (zero-padded), the digits after it the fixed number of
// decimals. A value wider than the pattern is written in full, never cut.
// Halves round away from zero. The decimal separator is always a point.
QString FormatNumber(double value, const QString& pattern);
// The value rounded to `decimals` places as FormatNumber rounds it, so that
// FormatNumber(RoundToDecimals(v, n), pattern with n decimals) is the text of v.
double RoundToDecimals(double value, int decimals);

// Shortest decimal form of a single-precision number: at most seven
// significant digits, a point as separator, no exponent, no thousands
// separator, no trailing zeros ("3", "12340", "0.5", "2.2", "15.22756").
QString ShortestText(float value);
// The same text written at `out` (room for ShortestTextMaxChars); returns
// the end. For writers of long files.
inline constexpr int ShortestTextMaxChars = 64;
char* WriteShortestText(char* out, float value);

// Date and time as "yyyymmdd-hhmmss" (year, month, day, 24-hour clock).
QString FormatStamp(const QDateTime& when);
