#include "single/session/supply_descriptions.h"

#include "store/schema.h"
#include "store/store.h"

namespace {

constexpr int DescriptionSize = 255;

int FieldSize(const QString& table, const QString& field, int fallback)
{
    for (const FieldDef& def : StoreTableFields(table))
        if (def.name == field && def.size > 0)
            return def.size;
    return fallback;
}

const QString RowFields[] = {QStringLiteral("DescriptionW"), QStringLiteral("DescriptionE"),
                          QStringLiteral("DescriptionL"), QStringLiteral("Location")};

} // namespace

SupplyDescriptions::SupplyDescriptions(Store& store, QObject* parent)
    : QObject(parent), store_(store), locationSize_(FieldSize(QStringLiteral("MultiPS"), QStringLiteral("Location"), 20))
{
}

int SupplyDescriptions::sizeOf(const QString& field) const
{
    return field == QLatin1String("Location") ? locationSize_ : DescriptionSize;
}

bool SupplyDescriptions::lookUp()
{
    texts_.clear();
    RecordSet& roster = store_.multiPs();
    if (!rosterKey_ || !FindRosterRow(roster, rosterKey_()))
        return false;
    const Record& row = roster.current();
    for (const QString& field : RowFields)
        texts_.insert(field, row.text(field));
    return true;
}

bool SupplyDescriptions::store(const QString& field, const QString& text)
{
    RecordSet& roster = store_.multiPs();
    if (!rosterKey_ || !FindRosterRow(roster, rosterKey_()))
        return false;
    const QString cut = text.left(sizeOf(field));
    roster.edit();
    roster.setField(field, cut);
    if (!roster.update())
        return false;
    texts_.insert(field, cut);
    emit written(field, cut);
    return true;
}
