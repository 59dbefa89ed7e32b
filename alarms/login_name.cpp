#include "alarms/login_name.h"

#include <pwd.h>
#include <unistd.h>

QString LoginName()
{
    // The account's own name first: environment variables can be anything.
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name && *pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    for (const char* name : {"LOGNAME", "USER"})
        if (const QString v = qEnvironmentVariable(name); !v.isEmpty())
            return v;
    return QStringLiteral("unknown");
}
