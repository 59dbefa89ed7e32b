#include "multi/session/pass_mode.h"

#include <QHostAddress>
#include <QList>

#include <algorithm>

#include "common/ipv4_address.h"
#include "multi/session/poll_schedule.h"
#include "store/setting_values.h"
#include "store/settings.h"
#include "store/settings_keys.h"
#include "store/store.h"

PassMode StoredPassMode(Store& store)
{
    return PassModeFromSetting(ReadSettingOrDefault(store.sys(), QLatin1String(SettingKey::PassMode),
                                                    PassModeSettingText(PassMode::OneByOne)));
}

PassMode PassModeFromSetting(const QString& text)
{
    return PassModeSetting(text) == 1 ? PassMode::AllAtOnce : PassMode::OneByOne;
}

QString PassModeSettingText(PassMode mode)
{
    return QString::number(int(mode));
}

QStringList PassModeEntries()
{
    return {QStringLiteral("one by one"), QStringLiteral("all at once")};
}

QStringList SamplePeriodEntriesFor(PassMode mode)
{
    QStringList entries = SamplePeriodEntries();
    if (mode == PassMode::AllAtOnce)
        entries = QStringList{QStringLiteral("1S"), QStringLiteral("2S")} + entries;
    return entries;
}

int SamplePeriodEntryIn(const QStringList& entries, int seconds)
{
    for (int i = 0; i < entries.size(); ++i)
        if (SamplePeriodFromText(entries[i]) == seconds)
            return i;
    return entries.indexOf(SamplePeriodEntries().value(DefaultSamplePeriodEntry));
}

QString SharedAddressText(const SupplySlot* roster, int count)
{
    // Groups in the order of their first slot.
    struct Group {
        quint32 address;
        int port;
        QStringList ids;
    };
    QList<Group> groups;
    for (int i = 0; i < count; ++i) {
        const SupplySlot& s = roster[i];
        if (!s.Connect || !HasUsableAddress(s))
            continue;
        const quint32 address = *ParseDottedIpv4(s.Remote_IP);
        auto g = std::find_if(groups.begin(), groups.end(),
                              [&](const Group& g) { return g.address == address && g.port == s.Remote_Port; });
        if (g == groups.end())
            groups.append({address, s.Remote_Port, {SlotId(i)}});
        else
            g->ids.append(SlotId(i));
    }
    QStringList phrases;
    for (const Group& g : groups) {
        if (g.ids.size() < 2)
            continue;
        phrases.append(QStringLiteral("%1 and %2 (%3:%4)")
                           .arg(QStringList(g.ids.mid(0, g.ids.size() - 1)).join(QStringLiteral(", ")), g.ids.last(),
                                QHostAddress(g.address).toString())
                           .arg(g.port));
    }
    return phrases.join(QStringLiteral("; "));
}
