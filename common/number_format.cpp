#include "common/number_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Pattern {
    int integerDigits = 1;
    int decimals = 0;
    QString suffix;
};

Pattern parsePattern(const QString& pattern)
{
    Pattern p;
    int i = 0;
    int whole = 0;
    while (i < pattern.size() && pattern[i] == u'0') {
        ++whole;
        ++i;
    }
    int decimals = 0;
    if (i < pattern.size() && pattern[i] == u'.') {
        ++i;
        while (i < pattern.size() && pattern[i] == u'0') {
            ++decimals;
            ++i;
        }
    }
    p.integerDigits = whole;
    p.decimals = decimals;
    p.suffix = pattern.mid(i);
    return p;
}

// Digits of a non-negative value in fixed notation, rounded half away from zero.
std::string fixedDigits(double magnitude, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    // A tiny nudge keeps values such as 2.675 (stored as 2.67499999...) on the
    // side a person expects; it is far below the last shown decimal.
    const double scaled = std::floor(magnitude * scale * (1.0 + 1e-12) + 0.5);
    char buf[400];
    if (!std::isfinite(scaled)) {
        // Too large to scale: a whole number anyway, written out directly.
        std::snprintf(buf, sizeof buf, "%.*f", decimals, magnitude);
        return buf;
    }
    std::snprintf(buf, sizeof buf, "%.0f", scaled);
    std::string digits = buf;
    if (decimals == 0)
        return digits;
    if (static_cast<int>(digits.size()) <= decimals)
        digits.insert(0, decimals - digits.size() + 1, '0');
    digits.insert(digits.size() - decimals, 1, '.');
    return digits;
}

} // namespace

double RoundToDecimals(double value, int decimals)
{
    if (!std::isfinite(value))
        return value;
    const double scale = std::pow(10.0, decimals);
    const double scaled = std::floor(std::fabs(value) * scale * (1.0 + 1e-12) + 0.5);
    if (!std::isfinite(scaled))
        return value;
    return std::copysign(scaled / scale, value);
}

QString FormatNumber(double value, const QString& pattern)
{
    const Pattern p = parsePattern(pattern);
    if (!std::isfinite(value))
        return QString::number(value) + p.suffix;
    std::string text = fixedDigits(std::fabs(value), p.decimals);
    const std::size_t point = text.find('.');
    const std::size_t wholeLen = point == std::string::npos ? text.size() : point;
    if (static_cast<int>(wholeLen) < p.integerDigits)
        text.insert(0, p.integerDigits - wholeLen, '0');
    else if (p.integerDigits == 0 && wholeLen == 1 && text[0] == '0' && p.decimals > 0)
        text.erase(0, 1); // ".5" for a pattern without integer digits
    bool allZero = true;
    for (char c : text)
        if (c != '0' && c != '.')
            allZero = false;
    if (value < 0 && !allZero)
        text.insert(0, 1, '-');
    return QString::fromStdString(text) + p.suffix;
}

char* WriteShortestText(char* out, float value)
{
    if (value == 0.0f) {
        *out = '0';
        return out + 1;
    }
    if (!std::isfinite(value)) {
        const char* text = std::isnan(value) ? "nan" : value < 0 ? "-inf" : "inf";
        const std::size_t n = std::strlen(text);
        std::memcpy(out, text, n);
        return out + n;
    }
    // Seven significant digits, correctly rounded (as "%.6e" gives them);
    // the shortest form is those digits without their trailing zeros.
    char buf[32];
    const std::to_chars_result r =
        std::to_chars(buf, buf + sizeof buf, static_cast<double>(value), std::chars_format::scientific, 6);
    // buf is "[-]d.dddddde[+-]xx".
    const char* p = buf;
    const char* const end = r.ptr;
    if (*p == '-') {
        *out++ = '-';
        ++p;
    }
    char mantissa[7];
    int digits = 0;
    const char* e = p;
    for (; e < end && *e != 'e'; ++e)
        if (*e != '.')
            mantissa[digits++] = *e;
    while (digits > 1 && mantissa[digits - 1] == '0')
        --digits;
    int exponent = 0;
    std::from_chars(e + 1 + (e[1] == '+'), end, exponent);
    // Fixed notation.
    const int pointPos = exponent + 1; // digits before the point
    if (pointPos <= 0) {
        *out++ = '0';
        *out++ = '.';
        out = std::fill_n(out, -pointPos, '0');
        out = std::copy_n(mantissa, digits, out);
    } else if (pointPos >= digits) {
        out = std::copy_n(mantissa, digits, out);
        out = std::fill_n(out, pointPos - digits, '0');
    } else {
        out = std::copy_n(mantissa, pointPos, out);
        *out++ = '.';
        out = std::copy_n(mantissa + pointPos, digits - pointPos, out);
    }
    return out;
}

QString ShortestText(float value)
{
    char buf[ShortestTextMaxChars];
    return QString::fromLatin1(buf, WriteShortestText(buf, value) - buf);
}

QString FormatStamp(const QDateTime& when)
{
    return when.toString(QStringLiteral("yyyyMMdd-HHmmss"));
}
