#pragma once
#include <QLoggingCategory>

// The remote interfaces' log ("krn.remote", off by default): clients coming
// and going, the broker's connection. Tokens and passwords never appear in it.
Q_DECLARE_LOGGING_CATEGORY(lcRemote)
