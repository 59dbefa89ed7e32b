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
    // The folder is the user's data folder: the program is installed. The
    // caller creates it before opening the store.
    bool inUserDataFolder = false;
};

// The folder exists and this process may create files in it.
bool IsWritableFolder(const QString& folder);

// The program in `folder` is installed: a system folder (/usr/bin,
// /usr/local/bin, /bin, /opt/...) or the bin folder of an install tree (its
// share/doc/krn-control beside it). An installed program never writes
// beside itself, even when it could (run as root). A build folder is not
// installed.
bool IsInstalledProgramFolder(const QString& folder);

// Resolves the store folder and password from the command line, the
// environment and the application's folder:
//   folder:   "--store-dir DIR" or "--store-dir=DIR" (the last one given wins),
//             else KRN_STORE_DIR when not empty, else userDataDir when the
//             program is installed (and userDataDir is given), else the
//             application's folder;
//   password: KRN_STORE_PASSWORD when not empty, else DefaultStorePassword
//             (an empty key would leave the file unencrypted).
StoreLocation ResolveStoreLocation(const QStringList& arguments, const QProcessEnvironment& environment,
                                   const QString& applicationDir, const QString& userDataDir = QString(),
                                   const std::function<bool(const QString&)>& installed = IsInstalledProgramFolder);
