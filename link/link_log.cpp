#include "link/link_log.h"

Q_LOGGING_CATEGORY(krnLink, "krn.link", QtWarningMsg)

QString LinkLogText(const QString &wire)
{
    QString out;
    out.reserve(wire.size() + 2);
    out += u'"';
    for (QChar c : wire) {
        if (c == u'\r')
            out += QLatin1String("\\r");
        else if (c == u'\n')
            out += QLatin1String("\\n");
        else if (c == u'"' || c == u'\\')
            out += QLatin1Char('\\') + c;
        else if (c.unicode() < 0x20 || c.unicode() == 0x7f || (c.unicode() >= 0x80 && c.unicode() < 0xa0))
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    out += u'"';
    return out;
}
