#include "store/store_location.h"

#include <QFileInfo>

bool IsWritableFolder(const QString& folder)
{
    const QFileInfo info(folder);
    return info.isDir() && info.isWritable();
}

StoreLocation ResolveStoreLocation(const QStringList& arguments, const QProcessEnvironment& environment,
                                   const QString& applicationDir, const QString& userDataDir,
                                   const std::function<bool(const QString&)>& writable)
{
    StoreLocation location;
    static const QString option = QStringLiteral("--store-dir");
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == option && i + 1 < arguments.size())
            location.folder = arguments.at(++i);
        else if (argument.startsWith(option + u'='))
            location.folder = argument.mid(option.size() + 1);
    }
    if (location.folder.isEmpty())
        location.folder = environment.value(QStringLiteral("KRN_STORE_DIR"));
    if (location.folder.isEmpty()) {
        location.folder = applicationDir;
        if (!userDataDir.isEmpty() && !(writable && writable(applicationDir))) {
            location.folder = userDataDir;
            location.inUserDataFolder = true;
        }
    }

    location.password = environment.value(QStringLiteral("KRN_STORE_PASSWORD"));
    if (location.password.isEmpty())
        location.password = QString::fromLatin1(DefaultStorePassword);
    return location;
}
