#include "store/store_location.h"

StoreLocation ResolveStoreLocation(const QStringList& arguments, const QProcessEnvironment& environment,
                                   const QString& applicationDir)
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
    if (location.folder.isEmpty())
        location.folder = applicationDir;

    location.password = environment.value(QStringLiteral("KRN_STORE_PASSWORD"));
    if (location.password.isEmpty())
        location.password = QString::fromLatin1(DefaultStorePassword);
    return location;
}
