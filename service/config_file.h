#pragma once
#include <QString>
#include <QStringList>

// Reads a configuration file into command-line arguments ("--name", value),
// INI or JSON by the file's suffix (see benchd_options.h). `flags` names the
// options that take no value. Returns false with `error` set when the file
// cannot be read or parsed, or holds a value of the wrong kind.
bool ReadConfigFile(const QString& path, const QStringList& flags, QStringList* arguments, QString* error);
