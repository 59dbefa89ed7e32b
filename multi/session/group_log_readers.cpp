#include "multi/session/group_log_readers.h"

#include <algorithm>
#include <cmath>

#include "common/parse_unit_value.h"

namespace {

// The items of a line between its tabs, each passed to `item` in order
// until it returns false.
template <class ItemFn>
void forEachItem(QByteArrayView line, ItemFn&& item)
{
    for (qsizetype from = 0; from <= line.size();) {
        const qsizetype tab = line.indexOf('\t', from);
        const qsizetype stop = tab < 0 ? line.size() : tab;
        if (!item(line.sliced(from, stop - from)))
            return;
        from = stop + 1;
    }
}

GroupLogBlock* startBlock(GroupLog& log, int slot)
{
    log.blocks.append(GroupLogBlock{});
    log.blocks.last().slot = slot;
    return &log.blocks.last();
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
        const QByteArrayView line = nextLine(first).trimmed();
        const qsizetype tab = line.indexOf('\t');
        if ((tab < 0 ? line : line.first(tab)).trimmed() != QByteArrayView("Type:LOG"))
            return std::nullopt;
    }
    GroupLog log;
    GroupLogBlock* block = nullptr;
    QByteArrayView items[3];
    while (at <= bytes.size()) {
        const QByteArrayView line = nextLine(at).trimmed();
        if (line.isEmpty())
            continue;
        const qsizetype firstTab = line.indexOf('\t');
        const QByteArrayView first = (firstTab < 0 ? line : line.first(firstTab)).trimmed();
        if (first.startsWith("ID:")) {
            const QByteArrayView number = first.sliced(3);
            const std::optional<int> slot = slotOf(ParseUnitValueUtf8(number), !number.trimmed().isEmpty());
            block = slot ? startBlock(log, *slot) : nullptr;
            if (!block)
                continue;
            forEachItem(line, [block](QByteArrayView raw) {
                const QByteArrayView item = raw.trimmed();
                if (item.startsWith("Location:"))
                    block->location = textOf(item.sliced(9), 0, MaxGroupLocation);
                else if (item.startsWith("Description:"))
                    block->description = textOf(item.sliced(12), 0, MaxGroupDescription);
                return true;
            });
            continue;
        }
        // "Type:LOG", the column header, anything else that is not data.
        if (!block || first.isEmpty() || first[0] < '0' || first[0] > '9')
            continue;
        if (block->samples.size() >= LogCapacity)
            continue;
        int count = 0;
        forEachItem(line, [&](QByteArrayView item) {
            items[count++] = item;
            return count < 3;
        });
        auto part = [&](int i) {
            return i < count && !items[i].trimmed().isEmpty() ? double(ParseUnitValueUtf8(items[i])) : -1000.0;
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
        block_ = slot ? startBlock(log_, *slot) : nullptr;
        if (!block_)
            return;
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
