#include "record/record_options.h"

#include "common/command_line.h"

#include <QDir>
#include <QSysInfo>

namespace {

// The value of `--name VALUE` or `--name=VALUE`, the last one given.
QString optionValue(const QStringList& args, const QString& name, bool* given)
{
    QString value;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == name && i + 1 < args.size()) {
            value = args[++i];
            *given = true;
        } else if (args[i].startsWith(name + QLatin1Char('='))) {
            value = args[i].mid(name.size() + 1);
            *given = true;
        }
    }
    return value;
}

QString setting(const QStringList& args, const QString& option, const QProcessEnvironment& env, const QString& variable)
{
    bool given = false;
    const QString value = optionValue(args, option, &given);
    return given ? value : env.value(variable);
}

} // namespace

RecordOptions ReadRecordOptions(const QStringList& arguments, const QProcessEnvironment& env, const QString& storeFolder)
{
    RecordOptions o;
    o.enabled = !arguments.contains(QStringLiteral("--no-record")) && env.value(QStringLiteral("KRN_RECORD")) != QLatin1String("0");
    o.folder = setting(arguments, QStringLiteral("--record-dir"), env, QStringLiteral("KRN_RECORD_DIR"));
    if (o.folder.isEmpty())
        o.folder = QDir(storeFolder).filePath(QStringLiteral("recordings"));
    o.url = setting(arguments, QStringLiteral("--record-url"), env, QStringLiteral("KRN_RECORD_URL"));
    o.bench = setting(arguments, QStringLiteral("--bench-name"), env, QStringLiteral("KRN_BENCH_NAME"));
    if (o.bench.isEmpty())
        o.bench = QSysInfo::machineHostName();
    const QString days = setting(arguments, QStringLiteral("--record-keep-days"), env, QStringLiteral("KRN_RECORD_KEEP_DAYS"));
    const QString gb = setting(arguments, QStringLiteral("--record-max-gb"), env, QStringLiteral("KRN_RECORD_MAX_GB"));
    bool ok = true;
    if (!days.isEmpty()) {
        o.retention.keepDays = days.toInt(&ok);
        if (!ok || o.retention.keepDays < 0)
            o.error = QStringLiteral("--record-keep-days needs a whole number of days");
    }
    if (!gb.isEmpty()) {
        const double value = gb.toDouble(&ok);
        if (!ok || value < 0)
            o.error = QStringLiteral("--record-max-gb needs a number of gigabytes");
        else
            o.retention.maxBytes = qint64(value * 1e9);
    }
    if (!o.url.isEmpty() && !o.url.startsWith(QLatin1String("postgresql://")) && !o.url.startsWith(QLatin1String("postgres://")))
        o.error = QStringLiteral("--record-url takes a postgresql://user@host:port/db address");
    return o;
}

void AddRecordOptions(CommandLine& commandLine)
{
    commandLine
        .value(QStringLiteral("record-dir"), QStringLiteral("DIR"),
               QStringLiteral("folder of the recording (default: recordings/ beside the store)"))
        .flag(QStringLiteral("no-record"), QStringLiteral("no recording"))
        .value(QStringLiteral("record-keep-days"), QStringLiteral("N"), QStringLiteral("days of recording to keep (0: all)"))
        .value(QStringLiteral("record-max-gb"), QStringLiteral("G"), QStringLiteral("size limit of the recording (0: none)"))
        .value(QStringLiteral("record-url"), QStringLiteral("URL"),
               QStringLiteral("also record into PostgreSQL: postgresql://user@host:port/db"))
        .value(QStringLiteral("bench-name"), QStringLiteral("NAME"),
               QStringLiteral("the bench's name in PostgreSQL (default: the host name)"));
}
