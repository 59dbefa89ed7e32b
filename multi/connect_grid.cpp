#include "multi/connect_grid.h"

#include <algorithm>

#include <QVariant>

#include "multi/session/supply_slot.h"
#include "store/record_set.h"

namespace ConnectGrid {

QStringList Headers()
{
    return {QStringLiteral("ID"),      QStringLiteral("Remote_IP"), QStringLiteral("Remote_Port"),
            QStringLiteral("Location"), QStringLiteral("Connect"),   QStringLiteral("Visible"),
            QStringLiteral("Description")};
}

int WidthTwips(int column)
{
    static const int widths[ColumnCount] = {600, 1500, 1000, 1200, 800, 800, 3500};
    return column >= 0 && column < ColumnCount ? widths[column] : 0;
}

bool IsLeftAligned(int column)
{
    return column == ColLocation || column == ColDescription;
}

bool IsEditable(int column)
{
    return column == ColIp || column == ColPort || column == ColLocation || column == ColDescription;
}

int MaxLength(int column)
{
    switch (column) {
    case ColIp: return 20;
    case ColPort: return 5;
    case ColLocation: return 20;
    case ColDescription: return 255;
    default: return 0;
    }
}

QStringList CellsForRow(const Record& row)
{
    const qint64 port = row.integer(QStringLiteral("Remote_Port"));
    const bool hasPort = row.value(QStringLiteral("Remote_Port")).isValid();
    return {row.text(QStringLiteral("ID")),
            row.text(QStringLiteral("Remote_IP")),
            hasPort ? QString::number(port) : QString(),
            row.text(QStringLiteral("Location")),
            row.boolean(QStringLiteral("Connect")) ? QStringLiteral("Y") : QString(),
            row.boolean(QStringLiteral("Visible")) ? QStringLiteral("Y") : QString(),
            row.text(QStringLiteral("Description"))};
}

bool IsTinted(const QString& connectCell, const QString& visibleCell)
{
    return connectCell == QLatin1String("Y") && visibleCell == QLatin1String("Y");
}

Flags ClickConnect(const Flags& now)
{
    if (now.connect.isEmpty())
        return {QStringLiteral("Y"), now.visible};
    return {QString(), QString()};
}

Flags ClickVisible(const Flags& now)
{
    if (now.visible != QLatin1String("Y"))
        return now.connect.isEmpty() ? now : Flags{now.connect, QStringLiteral("Y")};
    return {now.connect, QString()};
}

CellEdit EditCell(int column, const QString& editorText)
{
    const QString text = editorText.left(MaxLength(column));
    if (column == ColPort) {
        const std::optional<quint16> port = PortFromText(text);
        if (port)
            return {QString::number(*port), QVariant(int(*port)), QString()};
        // A number out of range is refused; other text means no port.
        const QString digits = text.trimmed();
        if (!digits.isEmpty() && std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit(); }))
            return {QString(), QVariant(), QStringLiteral("port %1 is out of range (a port is 1 to 65535)").arg(digits)};
        return {QString(), QVariant(), QString()};
    }
    return {text, QVariant(text), QString()};
}

} // namespace ConnectGrid
