#include "single/log/table_file_names.h"

#include "common/number_format.h"

#include <QDir>

std::optional<TableKind> TableKindOfTab(int tabIndex)
{
    switch (tabIndex) {
    case 0: return TableKind::Waveform;
    case 2: return TableKind::Steps;
    case 3: return TableKind::DataLog;
    default: return std::nullopt;
    }
}

QString TableTag(TableKind kind)
{
    switch (kind) {
    case TableKind::Waveform: return QStringLiteral("KRN_WFG");
    case TableKind::Steps: return QStringLiteral("KRN_ETP");
    case TableKind::DataLog: return QStringLiteral("KRN_LOG");
    }
    return QString();
}

QString TableCaption(TableKind kind)
{
    switch (kind) {
    case TableKind::Waveform: return QStringLiteral("Wave Form Generator");
    case TableKind::Steps: return QStringLiteral("External Timed Program");
    case TableKind::DataLog: return QStringLiteral("Data Log");
    }
    return QString();
}

QString WrongTableMessage(TableKind kind)
{
    return QStringLiteral("Sorry ! The file isn't a '%1' table .").arg(TableCaption(kind));
}

QString DamagedTableMessage(TableKind kind, const QString& path, int line, const QString& what)
{
    return QStringLiteral("Sorry ! The file '%1' is a '%2' table, but it is damaged at line %3: %4.")
        .arg(BareFileName(path), TableCaption(kind))
        .arg(line)
        .arg(what);
}

QString ProposedTableFileName(TableKind kind, const QDateTime& when)
{
    QString prefix;
    switch (kind) {
    case TableKind::Waveform: prefix = QStringLiteral("WFG-"); break;
    case TableKind::Steps: prefix = QStringLiteral("ETP-"); break;
    case TableKind::DataLog: prefix = QStringLiteral("Log-"); break;
    }
    return prefix + FormatStamp(when) + QStringLiteral(".csv");
}

QString TableFileFilter()
{
    return QStringLiteral("*.csv");
}

QString ForceCsvExtension(const QString& path)
{
    return ForceExtension(path, QStringLiteral(".csv"));
}

QString SaveFailedMessage(const QString& path, const QString& reason)
{
    return QStringLiteral("The file '%1' could not be saved: %2").arg(QDir::toNativeSeparators(path), reason);
}

QString OpenFailedMessage(const QString& path, const QString& reason)
{
    return QStringLiteral("The file '%1' could not be opened: %2").arg(QDir::toNativeSeparators(path), reason);
}

QString TableBusyMessage(TableKind kind)
{
    return QStringLiteral("The '%1' table can't be replaced while its program runs.").arg(TableCaption(kind));
}
