#include "app/remote_wiring.h"

#include <QAction>
#include <QMenu>

#include "app/mdifrm.h"
#include "common/bench_events.h"
#include "remote/command_server.h"
#include "remote/consoles/engine_alarms.h"
#include "multi/session/slot_supply.h"
#include "remote/supply_control.h"
#include "web/web_server.h"
#include "single/session/single_supply.h"
#include "store/settings.h"
#include "store/settings_keys.h"
#include "store/store.h"

namespace {

QString VersionText()
{
    return QStringLiteral("%1.%2.%3").arg(KRN_VERSION_MAJOR).arg(KRN_VERSION_MINOR).arg(KRN_VERSION_PATCH);
}

// The console's supplies leave the bench when its window goes.
template <typename Console>
void DetachOnDestroy(RemoteBench& bench, Console* console, std::shared_ptr<ConsoleControl> control)
{
    bench.attach(control);
    QObject::connect(console, &QObject::destroyed, &bench,
                     [&bench, raw = control.get()] { bench.detach(raw); });
}

} // namespace

RemoteWiring::RemoteWiring(MDIFrm& window, Store& store, BenchEvents* events, RemoteOptions options,
                           QObject* parent)
    : QObject(parent), window_(window), store_(store),
      interfaces_(events, std::move(options), QStringLiteral("KRN Control"), VersionText())
{
    alarmSource_ = std::make_unique<EngineAlarms>(window.alarms());
    interfaces_.bench().setAlarmSource(alarmSource_.get());
    connect(&window, &MDIFrm::singleConsoleOpened, this, [this](MainFrm* console) {
        DetachOnDestroy(interfaces_.bench(), console,
                        std::make_shared<SupplyControl>(QList<Supply*>{&console->session().supply()}));
    });
    connect(&window, &MDIFrm::multiConsoleOpened, this, [this](MultiFrm* console) {
        DetachOnDestroy(interfaces_.bench(), console,
                        std::make_shared<SupplyControl>(console->sessionPtr()->supplies()));
    });

    keepServer_ = window.settingsMenu()->addAction(QStringLiteral("Command Server On At Start-up"));
    keepServer_->setObjectName(QStringLiteral("MnuSet_Scpi"));
    keepServer_->setCheckable(true);
    const QString kept = ReadSettingOrDefault(store.sys(), QLatin1String(SettingKey::ScpiServer), QString());
    keepServer_->setChecked(!kept.trimmed().isEmpty());
    // Only a running server can be kept on (its address is what is kept).
    keepServer_->setEnabled(interfaces_.options().scpi.has_value());
    connect(keepServer_, &QAction::toggled, this, &RemoteWiring::keepServerToggled);

    keepWebServer_ = window.settingsMenu()->addAction(QStringLiteral("Web Server On At Start-up"));
    keepWebServer_->setObjectName(QStringLiteral("MnuSet_Http"));
    keepWebServer_->setCheckable(true);
    const QString keptWeb = ReadSettingOrDefault(store.sys(), QLatin1String(SettingKey::HttpServer), QString());
    keepWebServer_->setChecked(!keptWeb.trimmed().isEmpty());
    keepWebServer_->setEnabled(interfaces_.options().http.has_value());
    connect(keepWebServer_, &QAction::toggled, this, &RemoteWiring::keepWebServerToggled);
}

RemoteWiring::~RemoteWiring() = default;

bool RemoteWiring::start(QString* error)
{
    return interfaces_.start(error);
}

void RemoteWiring::keepServerToggled(bool keep)
{
    RecordSet& sys = store_.sys();
    CommandServer* server = interfaces_.server();
    if (!keep || !server) {
        WriteSetting(sys, QLatin1String(SettingKey::ScpiServer), QString());
        WriteSetting(sys, QLatin1String(SettingKey::ScpiToken), QString());
        return;
    }
    ServerAddress kept = server->options().address;
    kept.port = server->port();
    WriteSetting(sys, QLatin1String(SettingKey::ScpiServer), kept.text());
    WriteSetting(sys, QLatin1String(SettingKey::ScpiReadOnly),
                 server->options().access.readOnly ? QStringLiteral("1") : QStringLiteral("0"));
    // The store is encrypted; the token has to be kept for a server that
    // listens beyond this machine to start again.
    WriteSetting(sys, QLatin1String(SettingKey::ScpiToken), server->options().access.token);
}

void RemoteWiring::keepWebServerToggled(bool keep)
{
    RecordSet& sys = store_.sys();
    WebServer* web = interfaces_.web();
    if (!keep || !web) {
        WriteSetting(sys, QLatin1String(SettingKey::HttpServer), QString());
        WriteSetting(sys, QLatin1String(SettingKey::HttpToken), QString());
        return;
    }
    ServerAddress kept = web->options().address;
    kept.port = web->port();
    WriteSetting(sys, QLatin1String(SettingKey::HttpServer), kept.text());
    WriteSetting(sys, QLatin1String(SettingKey::HttpControl),
                 web->options().control ? QStringLiteral("1") : QStringLiteral("0"));
    // As the command server's: kept in the encrypted store so a server
    // beyond loopback starts again.
    WriteSetting(sys, QLatin1String(SettingKey::HttpToken), web->options().token);
}
