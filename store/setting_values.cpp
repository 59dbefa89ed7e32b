#include "store/setting_values.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

double SettingNumber(const QString& text)
{
    bool ok = false;
    const double number = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(number) ? number : 0.0;
}

qint16 SettingInt16(const QString& text)
{
    const double n = std::round(SettingNumber(text));
    return qint16(std::clamp(n, double(std::numeric_limits<qint16>::min()), double(std::numeric_limits<qint16>::max())));
}

float ThumbnailSizeSetting(const QString& text)
{
    return float(std::clamp(SettingNumber(text), 0.0, double(MaxThumbnailMm)));
}

qint16 ViewModeSetting(const QString& text)
{
    const double mode = SettingNumber(text);
    return mode == 0.0 || mode == 1.0 || mode == 2.0 ? qint16(mode) : qint16(1);
}

qint16 PassModeSetting(const QString& text)
{
    return SettingNumber(text) == 1.0 ? qint16(1) : qint16(0);
}

std::optional<quint16> PortSetting(const QString& text)
{
    bool ok = false;
    const uint port = text.trimmed().toUInt(&ok);
    if (!ok || port > 65535)
        return std::nullopt;
    return quint16(port);
}

QSize WindowSizeSetting(const QString& text)
{
    const QStringList sides = text.trimmed().split(QLatin1Char('x'));
    if (sides.size() != 2)
        return {};
    bool okW = false, okH = false;
    const double w = sides[0].trimmed().toDouble(&okW);
    const double h = sides[1].trimmed().toDouble(&okH);
    if (!okW || !okH || !std::isfinite(w) || !std::isfinite(h))
        return {};
    return QSize(int(std::clamp(std::round(w), 100.0, 20000.0)), int(std::clamp(std::round(h), 100.0, 20000.0)));
}

QString WindowSizeText(QSize size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}
