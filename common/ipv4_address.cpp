#include "common/ipv4_address.h"

#include <QStringView>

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
        if (part.isEmpty() || part.size() > 3 || ++parts > 4)
            return std::nullopt;
        if (part.size() > 1 && part[0] == u'0')
            return std::nullopt;
        int value = 0;
        for (QChar c : part) {
            if (c < u'0' || c > u'9')
                return std::nullopt;
            value = value * 10 + (c.unicode() - u'0');
        }
        if (value > 255)
            return std::nullopt;
        address = (address << 8) | quint32(value);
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
