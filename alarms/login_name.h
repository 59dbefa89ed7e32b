#pragma once
#include <QString>

// The login name of the user running the program (who acknowledged an alarm).
QString LoginName();
