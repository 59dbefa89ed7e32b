#pragma once
#include <QLoggingCategory>
#include <QString>

// The link's logging category "krn.link": every command sent, its reply and
// the time it took, dropped datagrams with their sender, and port errors.
// Off by default (only warnings pass, and the link logs none); switched on
// with QT_LOGGING_RULES="krn.link.debug=true".
Q_DECLARE_LOGGING_CATEGORY(krnLink)

// Wire text made readable in a log line: control characters as escapes
// ("\r", "\n", "\x05"), quoted.
QString LinkLogText(const QString &wire);
