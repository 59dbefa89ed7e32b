#pragma once
#include <QString>

// File names chosen in a save dialog, shared by every file the consoles write.

// The chosen path with its file name cut before the name's first point and
// `extension` (".csv", ".xls") appended: "group.txt" and "group" both give
// "group.xls". The folders of the path are never touched.
QString ForceExtension(const QString& path, const QString& extension);
// The file name of a path, without its folders.
QString BareFileName(const QString& path);
// "File '<name>' already exist. Overwrte it ?"
QString OverwriteQuestion(const QString& path);
