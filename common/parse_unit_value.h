#pragma once
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Turns a displayed value with its unit letter ("12.5V", "1.250A", " 1250\r")
// into a number. The text is upper-cased, every "V", "W", "A" and "S" is
// removed, surrounding blanks and line ends are ignored, and the rest is
// converted as a single-precision number with a point as decimal separator.
// Text that does not convert, or converts to no finite number ("inf", "nan",
// "1e999"), yields 0. "H" and "M" are not removed, so "2h"
// yields 0.
float ParseUnitValue(const QString& text);
float ParseUnitValue(QStringView text);

// A typed cell's number: ParseUnitValue with a comma read as the decimal
// point ("12,5" is 12.5), the one rule of every table cell the operator
// types into.
float ParseCellValue(const QString& text);

// ParseUnitValue for UTF-8 text (a file's or the store's bytes): a plain decimal
// number ("-12.5", "1250") is converted without building a string, any
// other text as above.
float ParseUnitValueUtf8(QByteArrayView utf8);
