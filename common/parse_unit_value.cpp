#include "common/parse_unit_value.h"

#include <cmath>

float ParseUnitValue(const QString& text)
{
    QString rest;
    rest.reserve(text.size());
    for (QChar c : text.toUpper()) {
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

float ParseCellValue(const QString& text)
{
    QString t = text;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    return ParseUnitValue(t);
}
