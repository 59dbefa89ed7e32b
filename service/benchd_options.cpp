#include "service/benchd_options.h"

#include "service/config_file.h"

#include "record/record_options.h"
#include "remote/consoles/remote_options.h"

namespace {

// Splits "--name=value" / "--name value" into pairs; false on an unknown
// option, a missing value, a value given to a flag or a stray word.
bool splitOptions(const QStringList& args, int from, QList<QPair<QString, QString>>* out, bool* help,
                  bool* version, QString* error)
{
    const CommandLine::Parsed parsed = BenchdCommandLine().parse(args, from);
    *error = parsed.error;
    *out = parsed.options;
    *help = *help || parsed.help;
    *version = *version || parsed.version;
    return parsed.error.isEmpty();
}

bool wholeNumber(const QString& text, int low, int high, int* out)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < low || value > high)
        return false;
    *out = value;
    return true;
}

} // namespace

BenchdOptions ReadBenchdOptions(const QStringList& arguments)
{
    BenchdOptions o;
    QList<QPair<QString, QString>> given;
    if (!splitOptions(arguments, 1, &given, &o.help, &o.version, &o.error))
        return o;
    QStringList fromFile;
    qsizetype filedCount = 0;
    for (const auto& [name, value] : given)
        if (name == QLatin1String("config"))
            o.configFile = value;
    if (!o.configFile.isEmpty()) {
        if (!ReadConfigFile(o.configFile, BenchdCommandLine().flagNames(), &fromFile, &o.error))
            return o;
        QList<QPair<QString, QString>> filed;
        bool ignored = false;
        if (!splitOptions(fromFile, 0, &filed, &ignored, &ignored, &o.error)) {
            o.error = QStringLiteral("%1: %2").arg(o.configFile, o.error);
            return o;
        }
        for (const auto& pair : filed)
            if (pair.first == QLatin1String("config")) {
                o.error = QStringLiteral("%1: a configuration file cannot name another one").arg(o.configFile);
                return o;
            }
        filedCount = filed.size();
        given = filed + given;
    }
    o.arguments = QStringList{arguments.value(0)} + fromFile + arguments.mid(1);
    QStringList benchOnly;
    bool cyclesGiven = false;
    for (qsizetype k = 0; k < given.size(); ++k) {
        const auto& [name, value] = given[k];
        if (name == QLatin1String("sample-period") || name == QLatin1String("local-port"))
            benchOnly << name;
        if (name == QLatin1String("sample-period") && !wholeNumber(value, 1, 3600, &o.samplePeriod))
            o.error = QStringLiteral("--sample-period takes whole seconds from 1 to 3600");
        else if (name == QLatin1String("local-port") && !(o.localPortGiven = wholeNumber(value, 0, 65535, &o.localPort)))
            o.error = QStringLiteral("--local-port takes a port number from 0 to 65535");
        else if ((name == QLatin1String("store-dir") || name == QLatin1String("record-dir")) && value.isEmpty())
            o.error = QStringLiteral("--%1 needs a folder").arg(name);
        else if (name == QLatin1String("cycles") && !(cyclesGiven = wholeNumber(value, 0, 999, &o.cycles)))
            o.error = QStringLiteral("--cycles takes a whole number from 0 (endless) to 999");
        else if (name == QLatin1String("single"))
            o.single = true;
        else if (name == QLatin1String("run-steps"))
            o.runSteps = true;
        else if (name == QLatin1String("run-program") && (o.runProgram = value).isEmpty())
            o.error = QStringLiteral("--run-program needs a program file");
        else if (name == QLatin1String("resume-program"))
            o.resumeProgram = true;
        else if (name == QLatin1String("serial-device")) {
            if (value.isEmpty())
                o.error = QStringLiteral("--serial-device needs a device path");
            o.serialDevices << value;
        }
        if (!o.error.isEmpty()) {
            // A value from the file names the file.
            if (k < filedCount)
                o.error = QStringLiteral("%1: %2").arg(o.configFile, o.error);
            return o;
        }
    }
    if (!o.runProgram.isEmpty() && o.resumeProgram)
        o.error = QStringLiteral("--run-program and --resume-program cannot go together");
    else if ((!o.runProgram.isEmpty() || o.resumeProgram) && o.runSteps)
        o.error = QStringLiteral("a bench program and --run-steps cannot go together");
    else if (o.runSteps && !o.single)
        o.error = QStringLiteral("--run-steps goes with --single");
    else if (!o.serialDevices.isEmpty() && !o.single)
        o.error = QStringLiteral("--serial-device goes with --single");
    else if (cyclesGiven && !o.runSteps)
        o.error = QStringLiteral("--cycles goes with --run-steps");
    else if (o.single && !benchOnly.isEmpty())
        o.error = QStringLiteral("--%1 is the bench's: the single supply is polled by its console's own timer, "
                                 "from the link settings in the store")
                      .arg(benchOnly.constFirst());
    return o;
}

CommandLine BenchdCommandLine()
{
    CommandLine line(QStringLiteral("krn-benchd"), QStringLiteral("krn-benchd [options]"),
                     QStringLiteral("Runs the multi-supply bench of the store's roster without a display, or\n"
                                    "with --single the single-supply console's supply from the store's link\n"
                                    "settings."));
    line.value(QStringLiteral("store-dir"), QStringLiteral("DIR"), QStringLiteral("folder of the store KRN.DB"));
    AddRecordOptions(line);
    line.value(QStringLiteral("sample-period"), QStringLiteral("S"),
               QStringLiteral("seconds between poll passes, 1..3600 (default 6)"))
        .value(QStringLiteral("local-port"), QStringLiteral("P"), QStringLiteral("the bench's local UDP port (default: the store's, as Port Setup sets it; 4001)"))
        .value(QStringLiteral("config"), QStringLiteral("FILE"), QStringLiteral("options from an INI or JSON file"))
        .flag(QStringLiteral("single"),
              QStringLiteral("the single-supply console's supply instead of the bench: identified at\n"
                             "address 00 over the console's link (serial or UDP), polled and recorded"))
        .flag(QStringLiteral("run-steps"),
              QStringLiteral("with --single: the step program of the store's step table, started once the\n"
                             "supply is identified, with the active preset; when it ends the supply is\n"
                             "still polled until the service stops"))
        .value(QStringLiteral("cycles"), QStringLiteral("N"),
               QStringLiteral("with --run-steps: the program's cycles, 0 (endless) to 999 (default 1)"))
        .value(QStringLiteral("run-program"), QStringLiteral("FILE"),
               QStringLiteral("a bench program (JSON) over the supplies, started once they are identified; "
                              "SIGTERM stops it as its on_stop says, then the service ends"))
        .flag(QStringLiteral("resume-program"),
              QStringLiteral("goes on with the bench program the store says was cut short, from its step with "
                             "the time that step had left"))
        .value(QStringLiteral("serial-device"), QStringLiteral("PATH"),
               QStringLiteral("with --single: a serial device to offer besides the machine's own, e.g. a\n"
                              "pseudo-terminal (repeatable)"));
    AddRemoteOptions(line);
    line.section(QStringLiteral("Environment"),
                 QStringLiteral("KRN_STORE_DIR, KRN_STORE_PASSWORD, KRN_SERIAL_DEVICES, KRN_SCPI_TOKEN,\n"
                                "KRN_MQTT_PASSWORD and the recording's KRN_RECORD_* as for krn-control"));
    line.section(QStringLiteral("Signals"),
                 QStringLiteral("SIGTERM, SIGINT   finish the exchange under way, say ENDS to the supplies\n"
                                "                  and exit 0\n"
                                "SIGHUP            read the configuration file, the roster and the alarm\n"
                                "                  rules again"));
    line.section(QStringLiteral("Exit status"),
                 QStringLiteral("0 after a stop by signal, 1 when the store, a lock, the local port or the\n"
                                "recording folder cannot be had, 2 for refused options."));
    return line;
}
