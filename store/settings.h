#pragma once
#include <QString>
#include <optional>

#include "store/setting_values.h"
#include "store/sql.h"

class RecordSet;

// Settings are SYS rows: key in Object, value as text in Property.

// The value of the row with this key (a NULL value reads as empty text), or
// nothing when there is no such row or the table could not be read.
std::optional<QString> ReadSetting(RecordSet& sys, const QString& key);

// Edits the row with this key, or adds one when there is none.
StoreResult WriteSetting(RecordSet& sys, const QString& key, const QString& value);

// Reads the value; when the row is missing adds it with the default and
// returns the default.
QString ReadSettingOrAdd(RecordSet& sys, const QString& key, const QString& defaultValue);

// Reads the value; when the row is missing returns the default, adding nothing.
QString ReadSettingOrDefault(RecordSet& sys, const QString& key, const QString& defaultValue);
