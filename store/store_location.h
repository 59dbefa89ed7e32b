#pragma once
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// The store password used when none is configured. Kept here only; never
// logged or shown.
inline constexpr char DefaultStorePassword[] = "zmzm";

// Where the store lives and how it is opened. Do not print: holds the password.
struct StoreLocation {
    QString folder;
    QString password;
};

// Resolves the store folder and password from the command line, the
// environment and the application's folder:
//   folder:   "--store-dir DIR" or "--store-dir=DIR" (the last one given wins),
//             else KRN_STORE_DIR when not empty, else the application's folder;
//   password: KRN_STORE_PASSWORD when not empty, else DefaultStorePassword
//             (an empty key would leave the file unencrypted).
StoreLocation ResolveStoreLocation(const QStringList& arguments, const QProcessEnvironment& environment,
                                   const QString& applicationDir);
