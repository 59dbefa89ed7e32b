#include "app/app_command_line.h"

#include "record/record_options.h"
#include "remote/consoles/remote_options.h"

CommandLine KrnControlCommandLine()
{
    CommandLine line(QStringLiteral("krn-control"), QStringLiteral("krn-control [options]"),
                     QStringLiteral("Controls and logs programmable DC power supplies over a serial port or UDP:\n"
                                    "the single-supply and multi-supply consoles, recording, alarms, the command\n"
                                    "server and MQTT."));
    line.value(QStringLiteral("store-dir"), QStringLiteral("DIR"),
               QStringLiteral("folder of the store KRN.DB (default: the program's folder, or\n"
                              "~/.local/share/KRN Control/ for an installed program)"))
        .value(QStringLiteral("serial-device"), QStringLiteral("PATH"),
               QStringLiteral("a serial device to offer besides the machine's own, e.g. a\n"
                              "pseudo-terminal (repeatable)"))
        .value(QStringLiteral("import-alarms"), QStringLiteral("FILE"),
               QStringLiteral("make the alarm rules of FILE (JSON) the stored rules before the\n"
                              "window opens; a bad file ends the program (exit 1)"));
    AddRemoteOptions(line);
    AddRecordOptions(line);
    line.section(QStringLiteral("Environment"),
                 QStringLiteral("KRN_STORE_DIR         the store folder when --store-dir is not given\n"
                                "KRN_STORE_PASSWORD    the store's password (default: zmzm)\n"
                                "KRN_SERIAL_DEVICES    more serial devices, ':'-separated\n"
                                "KRN_SCPI_TOKEN        the command server's token (not in the process list)\n"
                                "KRN_MQTT_PASSWORD     the MQTT password\n"
                                "KRN_RECORD_DIR, KRN_RECORD=0, KRN_RECORD_KEEP_DAYS, KRN_RECORD_MAX_GB,\n"
                                "KRN_RECORD_URL, KRN_BENCH_NAME    the recording options\n"
                                "KRN_NO_DIALOGS=1      a start-up failure goes to stderr, not a message box"));
    line.section(QStringLiteral("Exit status"),
                 QStringLiteral("0 when the window is closed, 1 when start-up fails (the store, its lock, the\n"
                                "alarm rules), 2 for refused options."));
    return line;
}
