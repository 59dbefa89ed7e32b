#include "multi/group_log_readers.h"

#include <algorithm>
#include <cmath>

#include "common/parse_unit_value.h"

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

QByteArrayView trimmed(QByteArrayView t)
{
    qsizetype from = 0, to = t.size();
    while (from < to && isBlank(t[from]))
        ++from;
    while (to > from && isBlank(t[to - 1]))
        --to;
    return t.sliced(from, to - from);
}

// A slot number read as ParseUnitValue reads it: a whole number 0..31.
std::optional<int> slotOf(float id, bool present)
{
    if (!present || !(id >= 0.0f && id < float(MaxSupplies)) || std::floor(id) != id)
        return std::nullopt;
    return int(id);
}

float bounded(double value)
{
    return float(std::clamp(value, double(-MaxGroupLogValue), double(MaxGroupLogValue)));
}

// At most `limit` characters of UTF-8 text from character `from` on,
// never splitting a surrogate pair, so the text is written back as it reads.
QString textOf(QByteArrayView utf8, int from, int limit)
{
    QString t = QString::fromUtf8(utf8).mid(from);
    if (!t.isEmpty() && t.front().isLowSurrogate())
        t[0] = QChar::ReplacementCharacter;
    if (t.size() > limit)
        t.truncate(t[limit - 1].isHighSurrogate() ? limit - 1 : limit);
    return t;
}

} // namespace

int GroupLogPeriod(double seconds)
{
    if (!(seconds >= 1.0 && seconds <= MaxGroupLogPeriod))
        return 0;
    return int(std::nearbyint(seconds));
}

std::optional<GroupLog> ReadGroupXls(QByteArrayView bytes)
{
    auto nextLine = [&bytes](qsizetype& at) {
        const qsizetype end = bytes.indexOf('\n', at);
        const qsizetype stop = end < 0 ? bytes.size() : end;
        const QByteArrayView line = bytes.sliced(at, stop - at);
        at = stop + 1;
        return line;
    };
    qsizetype at = 0;
    {
        qsizetype first = 0;
        const QByteArrayView line = trimmed(nextLine(first));
        const qsizetype tab = line.indexOf('\t');
        if (trimmed(tab < 0 ? line : line.first(tab)) != QByteArrayView("Type:LOG"))
            return std::nullopt;
    }
    GroupLog log;
    GroupLogBlock* block = nullptr;
    QByteArrayView items[3];
    while (at <= bytes.size()) {
        const QByteArrayView line = trimmed(nextLine(at));
        if (line.isEmpty())
            continue;
        const qsizetype firstTab = line.indexOf('\t');
        const QByteArrayView first = trimmed(firstTab < 0 ? line : line.first(firstTab));
        if (first.startsWith("ID:")) {
            const QByteArrayView number = first.sliced(3);
            const std::optional<int> slot = slotOf(ParseUnitValueUtf8(number), !trimmed(number).isEmpty());
            block = nullptr;
            if (!slot)
                continue;
            log.blocks.append(GroupLogBlock{});
            block = &log.blocks.last();
            block->slot = *slot;
            for (qsizetype from = 0; from <= line.size();) {
                const qsizetype tab = line.indexOf('\t', from);
                const qsizetype stop = tab < 0 ? line.size() : tab;
                const QByteArrayView item = trimmed(line.sliced(from, stop - from));
                if (item.startsWith("Location:"))
                    block->location = textOf(item.sliced(9), 0, MaxGroupLocation);
                else if (item.startsWith("Description:"))
                    block->description = textOf(item.sliced(12), 0, MaxGroupDescription);
                from = stop + 1;
            }
            continue;
        }
        // "Type:LOG", the column header, anything else that is not data.
        if (!block || first.isEmpty() || first[0] < '0' || first[0] > '9')
            continue;
        if (block->samples.size() >= LogCapacity)
            continue;
        int count = 0;
        for (qsizetype from = 0; from <= line.size() && count < 3; ++count) {
            const qsizetype tab = line.indexOf('\t', from);
            const qsizetype stop = tab < 0 ? line.size() : tab;
            items[count] = line.sliced(from, stop - from);
            from = stop + 1;
        }
        auto part = [&](int i) {
            return i < count && !trimmed(items[i]).isEmpty() ? double(ParseUnitValueUtf8(items[i])) : -1000.0;
        };
        block->samples.append({bounded(part(1) / 100.0), bounded(part(2) / 1000.0)});
        if (block->samples.size() == 2)
            log.period = GroupLogPeriod(part(0));
    }
    return log;
}

GroupLogTableReader::GroupLogTableReader(double cataloguePeriod)
{
    log_.period = GroupLogPeriod(cataloguePeriod);
}

void GroupLogTableReader::addRow(QByteArrayView time, std::optional<QByteArrayView> voltage,
                                 std::optional<QByteArrayView> current)
{
    if (time.startsWith('A')) {
        // The slot number is what follows the first colon, up to the next.
        const qsizetype colon = time.indexOf(':');
        QByteArrayView number = colon < 0 ? QByteArrayView() : time.sliced(colon + 1);
        if (const qsizetype next = number.indexOf(':'); next >= 0)
            number = number.first(next);
        const std::optional<int> slot = slotOf(ParseUnitValueUtf8(number), true);
        block_ = nullptr;
        if (!slot)
            return;
        log_.blocks.append(GroupLogBlock{});
        block_ = &log_.blocks.last();
        block_->slot = *slot;
        // "Loca:" and "Desc:" come first: the texts begin at the sixth character.
        if (voltage)
            block_->location = textOf(*voltage, 5, MaxGroupLocation);
        if (current)
            block_->description = textOf(*current, 5, MaxGroupDescription);
        return;
    }
    if (block_ && block_->samples.size() < LogCapacity)
        block_->samples.append({bounded(ParseUnitValueUtf8(voltage.value_or(QByteArrayView()))),
                                bounded(ParseUnitValueUtf8(current.value_or(QByteArrayView())))});
}
