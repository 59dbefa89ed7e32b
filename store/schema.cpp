#include "store/schema.h"

#include "store/table_name.h"

QString SqlColumnType(const FieldDef& field)
{
    switch (field.type) {
    case FieldType::Text:
        return field.size > 0 ? QStringLiteral("TEXT(%1)").arg(field.size) : QStringLiteral("TEXT");
    case FieldType::Integer:
    case FieldType::Long:
    case FieldType::Boolean:
        return QStringLiteral("INTEGER");
    case FieldType::Single:
        return QStringLiteral("REAL");
    case FieldType::DateTime:
        return QStringLiteral("TEXT");
    }
    return QStringLiteral("TEXT");
}

QList<FieldDef> StoreTableFields(const QString& name)
{
    using T = FieldType;
    if (name == QLatin1String("SYS"))
        return {{"Object", T::Text, 30}, {"Property", T::Text, 30}};
    if (name == QLatin1String("MultiPS"))
        return {{"ID", T::Text, 3},          {"Remote_IP", T::Text, 20},     {"Remote_Port", T::Integer},
                {"Location", T::Text, 20},   {"Connect", T::Boolean},        {"Visible", T::Boolean},
                {"MaxV", T::Single},         {"MinV", T::Single},            {"MaxC", T::Single},
                {"MinC", T::Single},         {"MaxW", T::Integer},           {"MinW", T::Integer},
                {"MaxT", T::Long},           {"MinT", T::Long},              {"Description", T::Text, 255},
                {"DescriptionW", T::Text, 255}, {"DescriptionE", T::Text, 255}, {"DescriptionL", T::Text, 255}};
    if (name == QLatin1String("DescriptionT"))
        return {{"TableName", T::Text, 50}, {"TableType", T::Text, 8}, {"Address", T::Text, 8},
                {"Location", T::Text, 20},  {"Sampling", T::Integer},  {"Date", T::DateTime},
                {"Time", T::DateTime},      {"Description", T::Text, 255}};
    if (name == QLatin1String("E_"))
        return {{"Step", T::Integer},  {"Voltage", T::Single}, {"Current", T::Single},
                {"Minute", T::Integer}, {"Second", T::Integer}, {"Output", T::Text, 3}};
    if (name == QLatin1String("AlarmRules"))
        return {{"Supply", T::Text, 8},      {"Name", T::Text, 40},    {"Kind", T::Text, 20},
                {"Limit", T::Single},        {"Percent", T::Boolean},  {"Of", T::Text, 8},
                {"ForSeconds", T::Single},   {"Debounce", T::Integer}, {"Latching", T::Boolean},
                {"Severity", T::Text, 10},   {"Action", T::Text, 16},  {"Enabled", T::Boolean},
                {"Deadband", T::Single},     {"ClearDebounce", T::Integer}, {"Guidance", T::Text, 200}};
    return {};
}

StoreResult CreateTable(Database& db, const QString& name, const QList<FieldDef>& fields)
{
    const auto quoted = QuotedTableName(name);
    if (!quoted)
        return StoreResult::failure(QStringLiteral("invalid table name: %1").arg(name));
    if (fields.isEmpty())
        return StoreResult::failure(QStringLiteral("table %1 has no fields").arg(name));
    QStringList columns;
    for (const FieldDef& field : fields)
        columns << QuoteIdentifier(field.name) + u' ' + SqlColumnType(field);
    return db.exec(QLatin1String("CREATE TABLE ") + *quoted + QLatin1String(" (") + columns.join(QLatin1String(", "))
                   + u')');
}

StoreResult DropTable(Database& db, const QString& name)
{
    const auto quoted = QuotedTableName(name);
    if (!quoted)
        return StoreResult::failure(QStringLiteral("invalid table name: %1").arg(name));
    return db.exec(QLatin1String("DROP TABLE ") + *quoted);
}
