#include "service/benchd_options.h"

#include "service/config_file.h"

namespace {

const QStringList& valueOptions()
{
    static const QStringList names{
        QStringLiteral("store-dir"),    QStringLiteral("record-dir"),    QStringLiteral("record-keep-days"),
        QStringLiteral("record-max-gb"), QStringLiteral("record-url"),   QStringLiteral("bench-name"),
        QStringLiteral("sample-period"), QStringLiteral("local-port"),   QStringLiteral("config"),
        QStringLiteral("scpi"),          QStringLiteral("scpi-token"),   QStringLiteral("mqtt"),
        QStringLiteral("cycles"),        QStringLiteral("serial-device"), QStringLiteral("run-program")};
    return names;
}

const QStringList& flagOptions()
{
    static const QStringList names{QStringLiteral("no-record"),      QStringLiteral("single"),
                                   QStringLiteral("run-steps"),      QStringLiteral("scpi-read-only"),
                                   QStringLiteral("resume-program"),
                                   QStringLiteral("mqtt-commands"),  QStringLiteral("help")};
    return names;
}

// Splits "--name=value" / "--name value" into pairs; false on an unknown
// option, a missing value or a value given to a flag.
bool splitOptions(const QStringList& args, int from, QList<QPair<QString, QString>>* out, QString* error)
{
    for (int i = from; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (!arg.startsWith(QLatin1String("--"))) {
            *error = QStringLiteral("unexpected argument \"%1\"").arg(arg);
            return false;
        }
        QString name = arg.mid(2);
        QString value;
        const qsizetype eq = name.indexOf(QLatin1Char('='));
        const bool inline_ = eq >= 0;
        if (inline_) {
            value = name.mid(eq + 1);
            name = name.left(eq);
        }
        if (name == QLatin1String("mqtt-discovery")) {
            // Its prefix may be left out.
            if (!inline_ && i + 1 < args.size() && !args[i + 1].startsWith(QLatin1String("--")))
                value = args[++i];
        } else if (flagOptions().contains(name)) {
            if (inline_) {
                *error = QStringLiteral("--%1 takes no value").arg(name);
                return false;
            }
        } else if (valueOptions().contains(name)) {
            if (!inline_) {
                if (i + 1 >= args.size()) {
                    *error = QStringLiteral("--%1 needs a value").arg(name);
                    return false;
                }
                value = args[++i];
            }
        } else {
            *error = QStringLiteral("unknown option --%1").arg(name);
            return false;
        }
        out->append({name, value});
    }
    return true;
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
    if (!splitOptions(arguments, 1, &given, &o.error))
        return o;
    QStringList fromFile;
    qsizetype filedCount = 0;
    for (const auto& [name, value] : given)
        if (name == QLatin1String("config"))
            o.configFile = value;
    if (!o.configFile.isEmpty()) {
        if (!ReadConfigFile(o.configFile, flagOptions(), &fromFile, &o.error))
            return o;
        QList<QPair<QString, QString>> filed;
        if (!splitOptions(fromFile, 0, &filed, &o.error)) {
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
        else if (name == QLatin1String("help"))
            o.help = true;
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

QString BenchdUsage()
{
    return QStringLiteral(
        "Usage: krn-benchd [options]\n"
        "Runs the multi-supply bench of the store's roster without a display, or with --single the\n"
        "single-supply console's supply from the store's link settings.\n"
        "  --store-dir DIR         folder of the store KRN.DB\n"
        "  --record-dir DIR        folder of the recording (default: recordings/ beside the store)\n"
        "  --no-record             no recording\n"
        "  --record-keep-days N    days of recording to keep (0: all)\n"
        "  --record-max-gb G       size limit of the recording (0: none)\n"
        "  --record-url URL        also upload to postgresql://user@host:port/db\n"
        "  --bench-name NAME       the bench's name in the recording (default: the host name)\n"
        "  --sample-period S       seconds between poll passes, 1..3600 (default 6)\n"
        "  --local-port P          the bench's local UDP port (default: the store's, as Port Setup sets it; 4001)\n"
        "  --config FILE           options from an INI or JSON file\n"
        "  --single                the single-supply console's supply instead of the bench: identified at\n"
        "                          address 00 over the console's link (serial or UDP), polled and recorded\n"
        "  --run-steps             with --single: the step program of the store's step table, started once the\n"
        "                          supply is identified, with the active preset; when it ends the supply is\n"
        "                          still polled until the service stops\n"
        "  --cycles N              with --run-steps: the program's cycles, 0 (endless) to 999 (default 1)\n"
        "  --run-program FILE      a bench program (JSON) over the supplies, started once they are identified;\n"
        "                          SIGTERM stops it as its on_stop says, then the service ends\n"
        "  --resume-program        goes on with the bench program the store says was cut short, from its step\n"
        "                          with the time that step had left\n"
        "  --serial-device PATH    with --single: a serial device to offer besides the machine's own, e.g. a\n"
        "                          pseudo-terminal (repeatable; also KRN_SERIAL_DEVICES, ':'-separated)\n"
        "  --scpi [HOST:]PORT      the command server (--scpi-read-only, --scpi-token T)\n"
        "  --scpi-token T          the token clients send first; KRN_SCPI_TOKEN is the safe way to give it\n"
        "                          (a value on the command line is blanked once read, but shows until then)\n"
        "  --mqtt URL              MQTT telemetry (--mqtt-commands takes commands from the broker); a password\n"
        "                          is safer in KRN_MQTT_PASSWORD than in the URL\n"
        "  --mqtt-discovery [P]    Home Assistant discovery configs under P (default homeassistant)\n");
}
