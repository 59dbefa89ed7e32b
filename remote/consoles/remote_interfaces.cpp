#include "remote/consoles/remote_interfaces.h"

#include <QHostInfo>

#include "remote/command_server.h"
#include "remote/mqtt_telemetry.h"
#include "web/web_server.h"

RemoteInterfaces::RemoteInterfaces(BenchEvents* events, RemoteOptions options, QString product, QString version,
                                   QObject* parent)
    : QObject(parent), options_(std::move(options)), product_(std::move(product)), version_(std::move(version)),
      bench_(events)
{
}

RemoteInterfaces::~RemoteInterfaces()
{
    // The web server's clients go before the bench they watch.
    web_.reset();
}

bool RemoteInterfaces::start(QString* error)
{
    if (options_.scpi) {
        CommandServer::Options o;
        o.address = *options_.scpi;
        o.access = {options_.scpiReadOnly, options_.scpiToken};
        o.identity = {QStringLiteral("KRN"), product_, QHostInfo::localHostName(), version_};
        server_ = std::make_unique<CommandServer>(bench_, o);
        if (!server_->listen(error)) {
            server_.reset();
            return false;
        }
    }
    if (options_.mqtt) {
        MqttTelemetry::Options o;
        o.target = *options_.mqtt;
        o.commands = options_.mqttCommands;
        o.discoveryPrefix = options_.mqttDiscovery;
        mqtt_ = std::make_unique<MqttTelemetry>(bench_, bench_.events(), o);
        if (!mqtt_->start(error)) {
            mqtt_.reset();
            return false;
        }
    }
    if (options_.http) {
        WebOptions o;
        o.address = *options_.http;
        o.token = options_.httpToken;
        o.control = options_.httpControl;
        o.recordFolder = recordFolder_;
        web_ = std::make_unique<WebServer>(bench_, bench_.events(), o);
        if (!web_->listen(error)) {
            web_.reset();
            return false;
        }
        qInfo("web server on http://%s:%u/%s", qPrintable(o.address.host.toString()), unsigned(web_->port()),
              o.control ? " (control on)" : "");
    }
    return true;
}
