#pragma once
#include <QProcessEnvironment>
#include <QStringList>
#include <optional>

#include "remote/mqtt_target.h"
#include "remote/server_address.h"

class CommandLine;
class RecordSet;

// The remote interfaces asked for at start-up:
//   --scpi [HOST:]PORT     the command server (off unless asked for; the
//                          SYS row "ScpiServer" keeps it on across start-ups)
//   --scpi-read-only       it refuses every setting command
//   --scpi-token T         clients send SYST:AUTH "T" first (also
//                          KRN_SCPI_TOKEN, which keeps it out of the process list)
//   --mqtt URL             telemetry to mqtt://[user:pass@]host[:port]/PREFIX
//                          (the password also from KRN_MQTT_PASSWORD)
//   --mqtt-commands        set commands are taken from the broker
//   --mqtt-discovery [P]   Home Assistant discovery configs under P
//                          (default "homeassistant")
//   --http [HOST:]PORT     the web server (off unless asked for; the SYS row
//                          "HttpServer" keeps it on across start-ups)
//   --http-token T         every API request carries it (also KRN_HTTP_TOKEN)
//   --http-control         settings and acknowledgement from the browser
struct RemoteOptions {
    std::optional<ServerAddress> scpi;
    bool scpiReadOnly = false;
    QString scpiToken;
    bool scpiFromSetting = false; // the address came from the SYS row
    std::optional<MqttTarget> mqtt;
    bool mqttCommands = false;
    QString mqttDiscovery; // the discovery prefix; empty: no discovery
    std::optional<ServerAddress> http;
    QString httpToken;
    bool httpControl = false;
    bool httpFromSetting = false; // the address came from the SYS row
};
inline constexpr char DefaultDiscoveryPrefix[] = "homeassistant";

// Nothing (and the reason, for the operator) when an option is malformed.
// The SYS rows are read only when --scpi (--http) is not given.
std::optional<RemoteOptions> ReadRemoteOptions(const QStringList& arguments, const QProcessEnvironment& env,
                                               RecordSet& sys, const QString& benchName, QString* error);

// Adds the options above to a program's command line.
void AddRemoteOptions(CommandLine& commandLine);
