#include "common/ipv4_address.h"

#include "common/decimal_digits.h"

std::optional<quint32> ParseDottedIpv4(const QString& text)
{
    const QString trimmed = text.trimmed();
    const QStringView whole(trimmed);
    quint32 address = 0;
    int parts = 0;
    qsizetype start = 0;
    while (start <= whole.size()) {
        qsizetype end = whole.indexOf(u'.', start);
        if (end < 0)
            end = whole.size();
        const QStringView part = whole.mid(start, end - start);
        const std::optional<int> value = DecimalDigitsValue(part, 3);
        if (!value || *value > 255 || ++parts > 4)
            return std::nullopt;
        if (part.size() > 1 && part[0] == u'0')
            return std::nullopt;
        address = (address << 8) | quint32(*value);
        start = end + 1;
    }
    if (parts != 4)
        return std::nullopt;
    return address;
}

bool IsDottedIpv4(const QString& text)
{
    return ParseDottedIpv4(text).has_value();
}
