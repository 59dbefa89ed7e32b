#pragma once

// Blanks the secrets of a command line in place, so the process list
// (ps, /proc/PID/cmdline) no longer shows them: the values of --scpi-token
// and --http-token and the password of an --mqtt URL (mqtt://user:PASSWORD@host), in both
// "--name VALUE" and "--name=VALUE" forms. Each character becomes 'x'; the
// length stays, as the memory of argv cannot grow. Call it once the options
// are read: QCoreApplication::arguments() reads argv again and sees the
// blanks. The environment (KRN_SCPI_TOKEN, KRN_HTTP_TOKEN,
// KRN_MQTT_PASSWORD) never shows.
void BlankSecretArguments(int argc, char** argv);
