// Prepares a demo store: the single-supply console's link settings point at a
// simulated supply on loopback, and roster rows 00-07 at eight more.
//   krn-demo-store --store-dir DIR --single-port PORT --roster-ports FIRST-LAST
//                  [--single-local-port PORT] [--multi-local-port PORT]
//                  [--description ROW=TEXT]... [--alarm-rules FILE]
#include <QCoreApplication>
#include <QCommandLineParser>
#include <QTextStream>

#include "alarms/alarm_rules_store.h"
#include "store/record_set.h"
#include "store/settings.h"
#include "store/settings_keys.h"
#include "store/store.h"
#include "store/store_location.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("store-dir"), QStringLiteral("Folder of the store."), QStringLiteral("DIR")});
    parser.addOption({QStringLiteral("single-port"), QStringLiteral("UDP port of the single console's supply."),
                      QStringLiteral("PORT"), QStringLiteral("14001")});
    parser.addOption({QStringLiteral("roster-ports"), QStringLiteral("UDP ports of roster rows 00 on."),
                      QStringLiteral("FIRST-LAST"), QStringLiteral("14011-14018")});
    parser.addOption({QStringLiteral("single-local-port"), QStringLiteral("Local UDP port of the single console."),
                      QStringLiteral("PORT"), QString::number(DefaultSingleLocalPort)});
    parser.addOption({QStringLiteral("multi-local-port"), QStringLiteral("Local UDP port of the multi console."),
                      QStringLiteral("PORT"), QString::number(DefaultMultiLocalPort)});
    parser.addOption({QStringLiteral("description"), QStringLiteral("Description of roster row ROW (repeatable)."),
                      QStringLiteral("ROW=TEXT")});
    parser.addOption({QStringLiteral("alarm-rules"), QStringLiteral("Alarm rules (JSON) to store."), QStringLiteral("FILE")});
    parser.process(app);
    QHash<int, QString> descriptions;
    for (const QString& d : parser.values(QStringLiteral("description"))) {
        const qsizetype eq = d.indexOf(u'=');
        bool ok = false;
        const int row = eq > 0 ? d.left(eq).toInt(&ok) : -1;
        if (!ok || row < 0 || row >= MaxSupplies) {
            QTextStream(stderr) << "--description needs ROW=TEXT, ROW 0-" << (MaxSupplies - 1) << ": " << d << "\n";
            return 2;
        }
        descriptions.insert(row, d.mid(eq + 1));
    }
    QTextStream err(stderr);

    const StoreLocation location = ResolveStoreLocation(app.arguments(), QProcessEnvironment::systemEnvironment(),
                                                        QCoreApplication::applicationDirPath());
    OpenStoreResult opened = OpenStore(location.folder, location.password);
    if (!opened.store) {
        err << "Cannot open the store: " << opened.error << "\n";
        return 1;
    }
    Store& store = *opened.store;
    const QString host = QStringLiteral("127.0.0.1");
    const std::pair<const char*, QString> settings[] = {
        {SettingKey::UsbPort, QStringLiteral("1")},
        {SettingKey::RemoteIp, host},
        {SettingKey::RemotePort, parser.value(QStringLiteral("single-port"))},
        {SettingKey::LocalIp, host},
        {SettingKey::LocalPort, parser.value(QStringLiteral("single-local-port"))},
        {SettingKey::MultiLocalPort, parser.value(QStringLiteral("multi-local-port"))},
    };
    for (const auto& [key, value] : settings) {
        const StoreResult r = WriteSetting(store.sys(), QLatin1String(key), value);
        if (!r) {
            err << "Cannot write setting " << key << ": " << r.error << "\n";
            return 1;
        }
    }

    const QStringList range = parser.value(QStringLiteral("roster-ports")).split(QLatin1Char('-'));
    const int first = range.value(0).toInt();
    const int last = range.value(1, range.value(0)).toInt();
    for (int port = first, slot = 0; port <= last && slot < MaxSupplies; ++port, ++slot) {
        RecordSet& roster = store.multiPs();
        const QString id = QStringLiteral("%1").arg(slot, 2, 10, QLatin1Char('0'));
        if (!roster.findFirst({{QStringLiteral("ID"), id}}))
            continue;
        roster.edit();
        roster.setField(QStringLiteral("Remote_IP"), host);
        roster.setField(QStringLiteral("Remote_Port"), port);
        roster.setField(QStringLiteral("Location"), QStringLiteral("Bench %1").arg(slot + 1));
        roster.setField(QStringLiteral("Connect"), true);
        roster.setField(QStringLiteral("Visible"), true);
        if (descriptions.contains(slot))
            roster.setField(QStringLiteral("Description"), descriptions.value(slot));
        const StoreResult r = roster.update();
        if (!r) {
            err << "Cannot write roster row " << id << ": " << r.error << "\n";
            return 1;
        }
    }
    if (parser.isSet(QStringLiteral("alarm-rules"))) {
        const AlarmRulesRead read = ImportRulesFile(store.db(), parser.value(QStringLiteral("alarm-rules")));
        if (!read.ok) {
            err << "Cannot store the alarm rules: " << read.message() << "\n";
            return 1;
        }
    }
    return 0;
}
