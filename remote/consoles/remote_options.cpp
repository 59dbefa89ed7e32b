#include "remote/consoles/remote_options.h"

#include "common/command_line.h"

#include "store/settings.h"
#include "store/settings_keys.h"

namespace {

// The value of "--name VALUE" or "--name=VALUE" (the last one given).
std::optional<QString> OptionValue(const QStringList& arguments, const QString& name, bool* missing)
{
    std::optional<QString> value;
    for (int i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == name) {
            if (i + 1 >= arguments.size()) {
                *missing = true;
                return std::nullopt;
            }
            value = arguments[++i];
        } else if (arguments[i].startsWith(name + QLatin1Char('='))) {
            value = arguments[i].mid(name.size() + 1);
        }
    }
    return value;
}

// "--name", "--name VALUE" (a value not starting with "--") or
// "--name=VALUE": the value, or `bare` for the option without one.
std::optional<QString> OptionalValue(const QStringList& arguments, const QString& name, const QString& bare)
{
    std::optional<QString> value;
    for (int i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == name)
            value = i + 1 < arguments.size() && !arguments[i + 1].startsWith(QLatin1String("--")) ? arguments[++i] : bare;
        else if (arguments[i].startsWith(name + QLatin1Char('=')))
            value = arguments[i].mid(name.size() + 1);
    }
    return value;
}

} // namespace

std::optional<RemoteOptions> ReadRemoteOptions(const QStringList& arguments, const QProcessEnvironment& env,
                                               RecordSet& sys, const QString& benchName, QString* error)
{
    RemoteOptions out;
    bool missing = false;
    const std::optional<QString> scpi = OptionValue(arguments, QStringLiteral("--scpi"), &missing);
    const std::optional<QString> token = OptionValue(arguments, QStringLiteral("--scpi-token"), &missing);
    const std::optional<QString> mqtt = OptionValue(arguments, QStringLiteral("--mqtt"), &missing);
    const std::optional<QString> http = OptionValue(arguments, QStringLiteral("--http"), &missing);
    const std::optional<QString> httpToken = OptionValue(arguments, QStringLiteral("--http-token"), &missing);
    if (missing) {
        *error = QStringLiteral("--scpi, --scpi-token, --mqtt, --http and --http-token need a value");
        return std::nullopt;
    }
    out.scpiReadOnly = arguments.contains(QStringLiteral("--scpi-read-only"));
    out.mqttCommands = arguments.contains(QStringLiteral("--mqtt-commands"));
    out.scpiToken = token.value_or(env.value(QStringLiteral("KRN_SCPI_TOKEN")));

    QString address = scpi.value_or(QString());
    if (!scpi) {
        address = ReadSettingOrDefault(sys, QLatin1String(SettingKey::ScpiServer), QString()).trimmed();
        if (!address.isEmpty()) {
            out.scpiFromSetting = true;
            out.scpiReadOnly = out.scpiReadOnly ||
                               ReadSettingOrDefault(sys, QLatin1String(SettingKey::ScpiReadOnly), QString()) ==
                                   QLatin1String("1");
            if (out.scpiToken.isEmpty())
                out.scpiToken = ReadSettingOrDefault(sys, QLatin1String(SettingKey::ScpiToken), QString());
        }
    }
    if (!address.isEmpty()) {
        out.scpi = ParseServerAddress(address);
        if (!out.scpi) {
            *error = QStringLiteral("the command server address \"%1\" is not [HOST:]PORT").arg(address);
            return std::nullopt;
        }
    }
    out.httpControl = arguments.contains(QStringLiteral("--http-control"));
    out.httpToken = httpToken.value_or(env.value(QStringLiteral("KRN_HTTP_TOKEN")));
    QString webAddress = http.value_or(QString());
    if (!http) {
        webAddress = ReadSettingOrDefault(sys, QLatin1String(SettingKey::HttpServer), QString()).trimmed();
        if (!webAddress.isEmpty()) {
            out.httpFromSetting = true;
            out.httpControl = out.httpControl ||
                              ReadSettingOrDefault(sys, QLatin1String(SettingKey::HttpControl), QString()) ==
                                  QLatin1String("1");
            if (out.httpToken.isEmpty())
                out.httpToken = ReadSettingOrDefault(sys, QLatin1String(SettingKey::HttpToken), QString());
        }
    }
    if (!webAddress.isEmpty()) {
        out.http = ParseServerAddress(webAddress);
        if (!out.http) {
            *error = QStringLiteral("the web server address \"%1\" is not [HOST:]PORT").arg(webAddress);
            return std::nullopt;
        }
    } else if (out.httpControl) {
        *error = QStringLiteral("--http-control needs --http");
        return std::nullopt;
    }
    if (mqtt) {
        QString why;
        out.mqtt = ParseMqttUrl(*mqtt, benchName, &why);
        if (!out.mqtt) {
            *error = QStringLiteral("--mqtt: ") + why;
            return std::nullopt;
        }
        if (out.mqtt->password.isEmpty())
            out.mqtt->password = env.value(QStringLiteral("KRN_MQTT_PASSWORD"));
    } else if (out.mqttCommands) {
        *error = QStringLiteral("--mqtt-commands needs --mqtt");
        return std::nullopt;
    }
    const std::optional<QString> discovery =
        OptionalValue(arguments, QStringLiteral("--mqtt-discovery"), QLatin1String(DefaultDiscoveryPrefix));
    if (discovery) {
        if (!mqtt) {
            *error = QStringLiteral("--mqtt-discovery needs --mqtt");
            return std::nullopt;
        }
        if (const std::optional<QString> problem = TopicPrefixProblem(*discovery)) {
            *error = QStringLiteral("--mqtt-discovery: ") + QString(*problem).replace(QStringLiteral("MQTT prefix"),
                                                                                      QStringLiteral("discovery prefix"));
            return std::nullopt;
        }
        out.mqttDiscovery = *discovery;
    }
    return out;
}

void AddRemoteOptions(CommandLine& commandLine)
{
    commandLine
        .value(QStringLiteral("scpi"), QStringLiteral("[HOST:]PORT"),
               QStringLiteral("the command server on PORT (host 127.0.0.1 when left out)"))
        .flag(QStringLiteral("scpi-read-only"), QStringLiteral("the command server refuses every setting"))
        .value(QStringLiteral("scpi-token"), QStringLiteral("T"),
               QStringLiteral("clients send SYST:AUTH \"T\" first; needed beyond loopback. KRN_SCPI_TOKEN is "
                              "the safe way to give it (a value on the command line is blanked once read, but "
                              "shows until then)"))
        .value(QStringLiteral("mqtt"), QStringLiteral("URL"),
               QStringLiteral("MQTT telemetry to mqtt://[user:pass@]host[:port]/PREFIX; a password is safer in "
                              "KRN_MQTT_PASSWORD than in the URL"))
        .flag(QStringLiteral("mqtt-commands"), QStringLiteral("take set commands from the broker (with --mqtt)"))
        .optionalValue(QStringLiteral("mqtt-discovery"), QStringLiteral("PREFIX"),
                       QStringLiteral("Home Assistant discovery configs under PREFIX (default homeassistant; with "
                                      "--mqtt)"))
        .value(QStringLiteral("http"), QStringLiteral("[HOST:]PORT"),
               QStringLiteral("the bench in a browser and its API on PORT (host 127.0.0.1 when left out)"))
        .value(QStringLiteral("http-token"), QStringLiteral("T"),
               QStringLiteral("browsers and tools give the token to use the API; needed beyond loopback. "
                              "KRN_HTTP_TOKEN is the safe way to give it"))
        .flag(QStringLiteral("http-control"),
              QStringLiteral("setpoints, output and acknowledgement from the browser (with --http; off: read only)"));
}
