#include "common/parse_unit_value.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

// The value of a plain number ("12.5", "-1000", "2.5e3"), converted as the
// general path does, without building a string; false for anything else (a
// unit, blanks, a leading "+", a malformed number, a long text), which the
// general path then takes.
bool plainNumber(QStringView text, float* value)
{
    constexpr qsizetype MaxPlain = 40;
    const qsizetype n = text.size();
    if (n == 0 || n > MaxPlain)
        return false;
    char buf[MaxPlain];
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        const bool allowed = (c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'e' || c == u'E'
                             || (c == u'+' && i > 0);
        if (!allowed)
            return false;
        buf[i] = char(c);
    }
    double d = 0;
    const auto [end, error] = std::from_chars(buf, buf + n, d, std::chars_format::general);
    if (error != std::errc() || end != buf + n)
        return false;
    // As QString::toFloat: beyond the float range does not convert.
    if (std::fabs(d) > double(std::numeric_limits<float>::max())) {
        *value = 0.0f;
        return true;
    }
    // A value too small for a float does not convert either.
    *value = d != 0 && float(d) == 0 ? 0.0f : float(d);
    return true;
}

} // namespace

float ParseUnitValue(QStringView text)
{
    float fast = 0;
    if (plainNumber(text, &fast))
        return std::isfinite(fast) ? fast : 0.0f;
    QString rest;
    rest.reserve(text.size());
    for (QChar c : text.toString().toUpper()) {
        if (c == u'V' || c == u'W' || c == u'A' || c == u'S')
            continue;
        rest.append(c);
    }
    rest = rest.trimmed();
    bool ok = false;
    // QString::toFloat always uses the C locale, so the decimal point is a point.
    const float value = rest.toFloat(&ok);
    // "inf" and "nan" convert, but no box or field can show or send them.
    return ok && std::isfinite(value) ? value : 0.0f;
}

float ParseUnitValue(const QString& text)
{
    return ParseUnitValue(QStringView(text));
}

float ParseCellValue(const QString& text)
{
    QString t = text;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    return ParseUnitValue(t);
}

namespace {

// An optional minus, digits and at most one point, at least one digit, at
// most 30 characters: no exponent, so the value is far inside a single's
// range and converts exactly as the string path does.
bool isPlainDecimal(QByteArrayView t)
{
    if (t.isEmpty() || t.size() > 30)
        return false;
    qsizetype i = t[0] == '-' ? 1 : 0;
    bool digit = false, point = false;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        if (c >= '0' && c <= '9')
            digit = true;
        else if (c == '.' && !point)
            point = true;
        else
            return false;
    }
    return digit;
}

} // namespace

float ParseUnitValueUtf8(QByteArrayView utf8)
{
    const QByteArrayView t = utf8.trimmed();
    if (isPlainDecimal(t)) {
        double value = 0;
        const auto r = std::from_chars(t.data(), t.data() + t.size(), value);
        if (r.ec == std::errc() && r.ptr == t.data() + t.size())
            return float(value);
    }
    return ParseUnitValue(QString::fromUtf8(utf8));
}
