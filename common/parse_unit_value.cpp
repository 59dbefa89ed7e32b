#include "common/parse_unit_value.h"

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
    return ok ? value : 0.0f;
}
