#include "store/settings.h"

#include "store/record_set.h"

namespace {
const QString ObjectField = QStringLiteral("Object");
const QString PropertyField = QStringLiteral("Property");
} // namespace

std::optional<QString> ReadSetting(RecordSet& sys, const QString& key)
{
    if (!sys.findFirst({{ObjectField, key}}))
        return std::nullopt;
    return sys.current().text(PropertyField);
}

StoreResult WriteSetting(RecordSet& sys, const QString& key, const QString& value)
{
    if (sys.findFirst({{ObjectField, key}})) {
        sys.edit();
    } else {
        if (!sys.lastError().isEmpty())
            return StoreResult::failure(sys.lastError());
        sys.addNew();
        sys.setField(ObjectField, key);
    }
    sys.setField(PropertyField, value);
    return sys.update();
}

QString ReadSettingOrAdd(RecordSet& sys, const QString& key, const QString& defaultValue)
{
    if (const auto value = ReadSetting(sys, key))
        return *value;
    // A row that cannot be added is skipped: the default still holds this run.
    if (sys.lastError().isEmpty())
        sys.add({{ObjectField, key}, {PropertyField, defaultValue}});
    return defaultValue;
}

QString ReadSettingOrDefault(RecordSet& sys, const QString& key, const QString& defaultValue)
{
    return ReadSetting(sys, key).value_or(defaultValue);
}
