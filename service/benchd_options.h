#pragma once
#include <QString>
#include <QStringList>

#include "common/command_line.h"

// krn-benchd's command line. Options are those of the GUI where they mean
// the same (the store and the recording) plus the service's own:
//   --store-dir DIR        folder of the store KRN.DB (also KRN_STORE_DIR)
//   --record-dir DIR, --no-record, --record-keep-days N, --record-max-gb G,
//   --record-url URL, --bench-name NAME      the recording, as in the GUI
//   --sample-period S      seconds between poll passes (1..3600, default 6,
//                          the multi console's own default)
//   --local-port P         the bench's local UDP port (default 4001; 0: any)
//   --config FILE          more options from an INI or JSON file (below)
//   --single               the single-supply console's supply, not the bench
//   --run-steps, --cycles N   its step program from the store (with --single)
//   --serial-device PATH   with --single: a serial device besides the
//                          machine's own, as the GUI takes it (repeatable;
//                          KRN_SERIAL_DEVICES, ':'-separated, comes first)
//   --scpi [HOST:]PORT, --scpi-read-only, --scpi-token T, --mqtt URL,
//   --mqtt-commands        the command server and MQTT, as in the GUI
//                          (remote/consoles/remote_options.h)
//   --run-program FILE     a bench program, started once the supplies are
//                          identified; SIGTERM stops it by its on_stop
//   --resume-program       goes on with the program the store says was cut
//                          short, from its step, with the time it had left
//   --help, --version
// Every option takes "--name VALUE" or "--name=VALUE"; the last one wins
// (--serial-device adds one more device each time).
//
// A configuration file holds the same options by name without the leading
// dashes. INI (any file not ending in .json): "name=value" lines, in no
// section or in [benchd]. JSON: one object, {"name": value}; a value is a
// string or a number, or true/false for the options without a value. The
// command line wins over the file.
struct BenchdOptions {
    // The arguments with the file's options first, as the store and
    // recording readers take them.
    QStringList arguments;
    QString configFile;
    int samplePeriod = 6;
    int localPort = 4001;
    // --local-port was given (else the store's MultiLocal_port row decides).
    bool localPortGiven = false;
    bool single = false;
    bool runSteps = false;
    // The step program's cycles (0: endless), as the console's cycle box.
    int cycles = 1;
    QStringList serialDevices; // --serial-device, in order
    QString runProgram;        // --run-program FILE
    bool resumeProgram = false;
    bool help = false;
    bool version = false;
    // Why the options cannot be used (exit code 2); empty when all are fine.
    QString error;
};

BenchdOptions ReadBenchdOptions(const QStringList& arguments);

// The options' table: --help, the man page and the argument check.
CommandLine BenchdCommandLine();
