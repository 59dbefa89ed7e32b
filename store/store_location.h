#pragma once
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>

// The store password used when none is configured. Kept here only; never
// logged or shown.
inline constexpr char DefaultStorePassword[] = "zmzm";

// Where the store lives and how it is opened. Do not print: holds the password.
struct StoreLocation {
    QString folder;
    QString password;
    // The folder is the user's data folder: the application's own folder
    // was not writable. The caller creates it before opening the store.
    bool inUserDataFolder = false;
};

// The folder exists and this process may create files in it.
bool IsWritableFolder(const QString& folder);

// Resolves the store folder and password from the command line, the
// environment and the application's folder:
//   folder:   "--store-dir DIR" or "--store-dir=DIR" (the last one given wins),
//             else KRN_STORE_DIR when not empty, else the application's folder
//             when it is writable (or no userDataDir is given), else
//             userDataDir (an installed program's folder is not writable);
//   password: KRN_STORE_PASSWORD when not empty, else DefaultStorePassword
//             (an empty key would leave the file unencrypted).
StoreLocation ResolveStoreLocation(const QStringList& arguments, const QProcessEnvironment& environment,
                                   const QString& applicationDir, const QString& userDataDir = QString(),
                                   const std::function<bool(const QString&)>& writable = IsWritableFolder);
