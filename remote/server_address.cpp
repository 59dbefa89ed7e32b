#include "remote/server_address.h"

#include <QRegularExpression>

QString ServerAddress::text() const
{
    const QString h = host.protocol() == QAbstractSocket::IPv6Protocol ? QLatin1Char('[') + host.toString() + QLatin1Char(']')
                                                                         : host.toString();
    return h + QLatin1Char(':') + QString::number(port);
}

std::optional<ServerAddress> ParseServerAddress(const QString& text, bool allowAnyPort)
{
    static const QRegularExpression form(QStringLiteral("^(?:(\\[[0-9A-Fa-f:.]+\\]|[^:\\[\\]]+):)?([0-9]{1,5})$"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    ServerAddress out;
    const int port = m.captured(2).toInt();
    if (port > 65535 || (port == 0 && !allowAnyPort))
        return std::nullopt;
    out.port = quint16(port);
    QString host = m.captured(1);
    if (host.startsWith(QLatin1Char('[')))
        host = host.mid(1, host.size() - 2);
    if (host.isEmpty() || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return out;
    QHostAddress address;
    if (!address.setAddress(host))
        return std::nullopt;
    out.host = address;
    return out;
}

bool IsLoopbackOnly(const QHostAddress& host)
{
    return host.isLoopback();
}
