#include "single/session/link_settings.h"

#include <QStringList>

#include "common/ipv4_address.h"
#include "store/settings.h"
#include "store/settings_keys.h"

namespace {

// Host number of the default supply address on the local network, and the
// address used when there is no local address to derive it from.
constexpr int kDefaultSupplyHost = 100;
const char kFallbackSupplyIp[] = "192.168.0.100";

} // namespace

QString DefaultRemoteIp(const QString& localIp)
{
    // Only four dotted decimal parts count as an address: shortened forms
    // such as "192.168.1" would reach another host.
    if (!IsDottedIpv4(localIp) || localIp == QLatin1String("0.0.0.0"))
        return QLatin1String(kFallbackSupplyIp);
    QStringList parts = localIp.split(QLatin1Char('.'));
    parts.last() = QString::number(kDefaultSupplyHost);
    return parts.join(QLatin1Char('.'));
}

bool ParsePortText(const QString& text, quint16* port)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < 0 || value > 65535)
        return false;
    *port = static_cast<quint16>(value);
    return true;
}

LinkSettings LoadLinkSettings(RecordSet& sys, const QString& localIpForDefault, const QString& firstLocalAddress)
{
    LinkSettings s;
    s.remotePort = DefaultSupplyPort;
    s.localPort = DefaultSingleLocalPort;
    if (const auto stored = ReadSetting(sys, QLatin1String(SettingKey::RemoteIp))) {
        s.remoteIp = *stored;
    } else {
        s.remoteIp = DefaultRemoteIp(localIpForDefault);
        WriteSetting(sys, QLatin1String(SettingKey::RemoteIp), s.remoteIp);
    }
    ParsePortText(ReadSettingOrAdd(sys, QLatin1String(SettingKey::RemotePort), QString::number(DefaultSupplyPort)),
                  &s.remotePort);
    s.localIp = ReadSettingOrAdd(sys, QLatin1String(SettingKey::LocalIp), firstLocalAddress);
    ParsePortText(
        ReadSettingOrAdd(sys, QLatin1String(SettingKey::LocalPort), QString::number(DefaultSingleLocalPort)),
        &s.localPort);
    s.linkMode = SettingInt16(ReadSettingOrAdd(sys, QLatin1String(SettingKey::UsbPort), QStringLiteral("1")));
    return s;
}

void SaveLinkSettings(RecordSet& sys, const LinkSettings& stored, const LinkSettings& wanted)
{
    WriteSetting(sys, QLatin1String(SettingKey::UsbPort), QString::number(wanted.linkMode));
    if (wanted.remoteIp != stored.remoteIp)
        WriteSetting(sys, QLatin1String(SettingKey::RemoteIp), wanted.remoteIp);
    if (wanted.remotePort != stored.remotePort)
        WriteSetting(sys, QLatin1String(SettingKey::RemotePort), QString::number(wanted.remotePort));
    if (wanted.localIp != stored.localIp)
        WriteSetting(sys, QLatin1String(SettingKey::LocalIp), wanted.localIp);
    if (wanted.localPort != stored.localPort)
        WriteSetting(sys, QLatin1String(SettingKey::LocalPort), QString::number(wanted.localPort));
}

PortSetupTexts StoredPortSetup(RecordSet& sys)
{
    return {ReadSettingOrDefault(sys, QLatin1String(SettingKey::RemoteIp), QString()),
            ReadSettingOrDefault(sys, QLatin1String(SettingKey::RemotePort), QString::number(DefaultSupplyPort))};
}

void SavePortSetup(RecordSet& sys, int linkMode, const QString& remoteIp, const QString& remotePort)
{
    WriteSetting(sys, QLatin1String(SettingKey::UsbPort), QString::number(linkMode));
    WriteSetting(sys, QLatin1String(SettingKey::RemoteIp), remoteIp);
    WriteSetting(sys, QLatin1String(SettingKey::RemotePort), remotePort);
}
