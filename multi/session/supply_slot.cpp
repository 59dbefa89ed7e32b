#include "multi/session/supply_slot.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "common/decimal_digits.h"
#include "common/ipv4_address.h"
#include "link/command_set.h"
#include "store/record_set.h"
#include "store/store.h"

std::optional<int> SlotIndexForId(const QString& id)
{
    if (id.size() != 2)
        return std::nullopt;
    const std::optional<int> n = DecimalDigitsValue(id, 2);
    if (!n || *n >= MaxSupplies)
        return std::nullopt;
    return n;
}

QList<RosterEntry> RosterEntries(const QList<Record>& rows)
{
    QList<RosterEntry> entries;
    std::array<bool, MaxSupplies> seen{};
    for (const Record& row : rows) {
        const std::optional<int> index = SlotIndexForId(row.text(QStringLiteral("ID")));
        if (!index || seen[size_t(*index)])
            continue;
        seen[size_t(*index)] = true;
        entries.append({*index, &row});
    }
    return entries;
}

QString SlotId(int index)
{
    return QStringLiteral("%1").arg(index, 2, 10, QLatin1Char('0'));
}

bool IsUsablePort(qint64 port)
{
    return port >= 1 && port <= 65535;
}

std::optional<quint16> PortFromText(const QString& text)
{
    const std::optional<int> n = DecimalDigitsValue(QStringView(text).trimmed(), 9);
    if (!n || !IsUsablePort(*n))
        return std::nullopt;
    return quint16(*n);
}

QString RosterPortProblem(const Record& row)
{
    const QVariant value = row.value(QStringLiteral("Remote_Port"));
    if (!value.isValid() || IsUsablePort(row.integer(QStringLiteral("Remote_Port"))))
        return {};
    return QStringLiteral("ID %1: port %2 is out of range (a port is 1 to 65535); the supply is not polled until it "
                          "has a usable port")
        .arg(row.text(QStringLiteral("ID")), value.toString());
}

bool HasUsableAddress(const SupplySlot& slot)
{
    return IsDottedIpv4(slot.Remote_IP) && IsUsablePort(slot.Remote_Port);
}

namespace {

// A stored scale end: held to +-1e6 (volts, amperes, watts), far beyond any
// supply's, so the chart's arithmetic stays finite; not a number as 0.
float StoredScale(double value)
{
    return std::isnan(value) ? 0.0f : float(std::clamp(value, -1e6, 1e6));
}

} // namespace

void CopyRosterRow(const Record& row, SupplySlot& slot)
{
    slot.ID = row.text(QStringLiteral("ID"));
    slot.Remote_IP = row.text(QStringLiteral("Remote_IP"));
    const qint64 port = row.integer(QStringLiteral("Remote_Port"));
    slot.Remote_Port = IsUsablePort(port) ? quint16(port) : quint16(0);
    slot.Location = row.text(QStringLiteral("Location"));
    slot.Description = row.text(QStringLiteral("Description"));
    slot.Connect = row.boolean(QStringLiteral("Connect"));
    slot.Visible = row.boolean(QStringLiteral("Visible"));
    slot.MaxV = StoredScale(row.real(QStringLiteral("MaxV")));
    slot.MinV = StoredScale(row.real(QStringLiteral("MinV")));
    slot.MaxC = StoredScale(row.real(QStringLiteral("MaxC")));
    slot.MinC = StoredScale(row.real(QStringLiteral("MinC")));
    slot.MaxW = StoredScale(row.real(QStringLiteral("MaxW")));
    slot.MinW = StoredScale(row.real(QStringLiteral("MinW")));
    slot.MaxT = qint32(qBound<qint64>(qint64(INT32_MIN), row.integer(QStringLiteral("MaxT")), qint64(INT32_MAX)));
    slot.MinT = qint32(qBound<qint64>(qint64(INT32_MIN), row.integer(QStringLiteral("MinT")), qint64(INT32_MAX)));
}

MultiRating RatingFromGall(const QString& reply)
{
    MultiRating r;
    if (reply.size() <= 5)
        return r;
    const GallStatus status = DecodeGall(reply);
    const Rating rating = RatingForRange(status.rangeDigit);
    r.ratedV = rating.ratedV;
    r.ratedC = rating.ratedC;
    // Four digits at most, so the whole volts fit the 16-bit field.
    r.vulValue = qint16(std::nearbyint(status.upperVoltageLimit));
    return r;
}

SlotHealth HealthOf(const SupplySlot& slot)
{
    if (slot.MissedInRow == 0)
        return SlotHealth::Answering;
    return slot.MissedInRow < SilentAfterMissedPolls ? SlotHealth::Late : SlotHealth::Silent;
}

void CountPoll(SupplySlot& slot, bool gotReading)
{
    ++slot.Polls;
    if (gotReading) {
        slot.MissedInRow = 0;
        return;
    }
    ++slot.MissedPolls;
    ++slot.MissedInRow;
}

QString SlotHealthText(const SupplySlot& slot)
{
    QString state;
    switch (HealthOf(slot)) {
    case SlotHealth::Answering: state = QStringLiteral("answering"); break;
    case SlotHealth::Late: state = QStringLiteral("late: no reading in the last %1 pass(es)").arg(slot.MissedInRow); break;
    case SlotHealth::Silent: state = QStringLiteral("not answering for %1 passes").arg(slot.MissedInRow); break;
    }
    return QStringLiteral("ID %1: %2; %3 of %4 passes without a reading")
        .arg(slot.ID, state)
        .arg(slot.MissedPolls)
        .arg(slot.Polls);
}
