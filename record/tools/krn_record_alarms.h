#pragma once
#include <QStringList>

// krn-record alarms DIR [--from T] [--to T]: the alarm load of a recording
// (record/alarm_load.h) on stdout; the exit code.
int AlarmsCommand(const QStringList& args);
