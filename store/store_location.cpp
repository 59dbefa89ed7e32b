#include "store/store_location.h"

#include <QDir>
#include <QFileInfo>

bool IsWritableFolder(const QString& folder)
{
    const QFileInfo info(folder);
    return info.isDir() && info.isWritable();
}

bool IsInstalledProgramFolder(const QString& folder)
{
    if (folder.isEmpty())
        return false;
    // Symbolic links resolved: /bin is /usr/bin on a merged-usr system.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    const QString path = QDir::cleanPath(canonical.isEmpty() ? folder : canonical);
    static const char* const systemFolders[] = {"/usr", "/bin", "/sbin", "/opt", "/snap", "/lib", "/libexec"};
    for (const char* system : systemFolders) {
        const QString root = QString::fromLatin1(system);
        if (path == root || path.startsWith(root + u'/'))
            return true;
    }
    // Elsewhere (an unpacked package, an install prefix of its own): the
    // program's folder is an install tree's, which holds its shared files.
    const QDir prefix(path + QStringLiteral("/.."));
    return QFileInfo(prefix.filePath(QStringLiteral("share/doc/krn-control"))).isDir()
        || QFileInfo::exists(prefix.filePath(QStringLiteral("share/applications/krn-control.desktop")));
}

StoreLocation ResolveStoreLocation(const QStringList& arguments, const QProcessEnvironment& environment,
                                   const QString& applicationDir, const QString& userDataDir,
                                   const std::function<bool(const QString&)>& installed)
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
        if (!userDataDir.isEmpty() && installed && installed(applicationDir)) {
            location.folder = userDataDir;
            location.inUserDataFolder = true;
        }
    }

    location.password = environment.value(QStringLiteral("KRN_STORE_PASSWORD"));
    if (location.password.isEmpty())
        location.password = QString::fromLatin1(DefaultStorePassword);
    return location;
}
