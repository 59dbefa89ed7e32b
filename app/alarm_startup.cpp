#include "app/alarm_startup.h"

#include "alarms/alarm_rules_store.h"
#include "store/store.h"

std::optional<QString> ImportAlarmsOption(const QStringList& arguments)
{
    std::optional<QString> file;
    for (int i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--import-alarms"))
            file = i + 1 < arguments.size() ? arguments[++i] : QString();
        else if (arguments[i].startsWith(QLatin1String("--import-alarms=")))
            file = arguments[i].mid(16);
    }
    return file;
}

QString ImportAlarmsAtStartup(Store& store, const QString& file)
{
    if (file.isEmpty())
        return QStringLiteral("--import-alarms needs a rule file");
    const AlarmRulesRead read = ImportRulesFile(store.db(), file);
    if (read.ok)
        return QString();
    return QStringLiteral("%1: %2; the stored alarm rules are unchanged").arg(file, read.message());
}
