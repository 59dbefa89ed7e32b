#include "common/number_format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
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

QString ShortestText(float value)
{
    if (value == 0.0f)
        return QStringLiteral("0");
    if (!std::isfinite(value))
        return QString::number(value);
    // Round to seven significant digits first, then take the fewest digits
    // that still give the same seven-digit value.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6e", static_cast<double>(value));
    const double seven = std::strtod(buf, nullptr);
    for (int p = 0; p <= 6; ++p) {
        std::snprintf(buf, sizeof buf, "%.*e", p, seven);
        char check[64];
        std::snprintf(check, sizeof check, "%.6e", std::strtod(buf, nullptr));
        if (std::strtod(check, nullptr) == seven)
            break;
    }
    // buf is "[-]d.ddde[+-]xx": rebuild it in fixed notation.
    std::string s = buf;
    bool negative = false;
    if (s[0] == '-') {
        negative = true;
        s.erase(0, 1);
    }
    const std::size_t e = s.find('e');
    const int exponent = std::atoi(s.c_str() + e + 1);
    std::string mantissa;
    for (std::size_t i = 0; i < e; ++i)
        if (s[i] != '.')
            mantissa += s[i];
    std::string out;
    const int pointPos = exponent + 1; // digits before the point
    if (pointPos <= 0) {
        out = "0." + std::string(-pointPos, '0') + mantissa;
    } else if (pointPos >= static_cast<int>(mantissa.size())) {
        out = mantissa + std::string(pointPos - mantissa.size(), '0');
    } else {
        out = mantissa.substr(0, pointPos) + "." + mantissa.substr(pointPos);
    }
    if (negative)
        out.insert(0, 1, '-');
    return QString::fromStdString(out);
}

QString FormatStamp(const QDateTime& when)
{
    return when.toString(QStringLiteral("yyyyMMdd-HHmmss"));
}
