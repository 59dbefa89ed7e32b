#include "service/config_file.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

namespace {

bool appendValue(const QString& path, const QString& name, const QString& text, bool isFlag, QStringList* arguments,
                 QString* error)
{
    if (name.isEmpty()) {
        *error = QStringLiteral("%1: a setting without a name").arg(path);
        return false;
    }
    if (isFlag) {
        if (text == QLatin1String("true") || text == QLatin1String("1") || text == QLatin1String("yes"))
            arguments->append(QStringLiteral("--") + name);
        else if (!(text == QLatin1String("false") || text == QLatin1String("0") || text == QLatin1String("no"))) {
            *error = QStringLiteral("%1: %2 takes true or false").arg(path, name);
            return false;
        }
        return true;
    }
    arguments->append(QStringLiteral("--") + name);
    arguments->append(text);
    return true;
}

bool readJson(const QString& path, const QStringList& flags, QStringList* arguments, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parse);
    if (parse.error != QJsonParseError::NoError || !doc.isObject()) {
        *error = QStringLiteral("%1: not a JSON object (%2)").arg(path, parse.errorString());
        return false;
    }
    const QJsonObject object = doc.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QJsonValue value = it.value();
        QString text;
        if (value.isBool())
            text = value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        else if (value.isString())
            text = value.toString();
        else if (value.isDouble())
            text = QString::number(value.toDouble(), 'g', 15);
        else {
            *error = QStringLiteral("%1: %2 takes a string, a number or true/false").arg(path, it.key());
            return false;
        }
        if (!appendValue(path, it.key(), text, flags.contains(it.key()), arguments, error))
            return false;
    }
    return true;
}

bool readIni(const QString& path, const QStringList& flags, QStringList* arguments, QString* error)
{
    if (!QFile::exists(path)) {
        *error = QStringLiteral("%1: no such file").arg(path);
        return false;
    }
    QSettings ini(path, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError) {
        *error = QStringLiteral("%1: not a readable INI file").arg(path);
        return false;
    }
    for (const QString& key : ini.allKeys()) {
        // A line "=5" has no name: asking for it would only warn.
        if (key.isEmpty() || key.endsWith(QLatin1Char('/'))) {
            *error = QStringLiteral("%1: a setting without a name").arg(path);
            return false;
        }
        QString name = key;
        if (name.startsWith(QLatin1String("benchd/")))
            name = name.mid(7);
        else if (name.contains(QLatin1Char('/'))) {
            *error = QStringLiteral("%1: %2 is in an unknown section").arg(path, key);
            return false;
        }
        if (!appendValue(path, name, ini.value(key).toString(), flags.contains(name), arguments, error))
            return false;
    }
    return true;
}

} // namespace

bool ReadConfigFile(const QString& path, const QStringList& flags, QStringList* arguments, QString* error)
{
    if (path.endsWith(QLatin1String(".json"), Qt::CaseInsensitive))
        return readJson(path, flags, arguments, error);
    return readIni(path, flags, arguments, error);
}
