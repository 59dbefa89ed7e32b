#pragma once
#include <QString>
#include <memory>

#include "store/record_set.h"
#include "store/sql.h"

// Number of supply slots; MultiPS IDs run "00" to "31".
inline constexpr qint16 MaxSupplies = 32;

// File name of the store inside its folder.
inline constexpr char StoreFileName[] = "KRN.DB";

// Settings read once at start-up. A missing row gives the default below and
// is not added; a row with unreadable text gives 0.
struct StartupSettings {
    qint16 LinkMode = 1;        // UsbPort: 0 serial port, 1 Ethernet
    qint16 CommPortSetting = 1; // CommPort
    float ThumbnailWidth = 20;  // ThumbnailW, millimetres
    float ThumbnailHeight = 15; // ThumbnailH, millimetres
};

class Store;

struct OpenStoreResult {
    std::unique_ptr<Store> store; // null on failure
    QString error;                // the engine's message on failure
};

// Opens folder/KRN.DB with the password, or creates it when there is no such
// file. An existing file that does not open with the password (wrong
// password, not a database, damaged) is left exactly as it was, and so is a
// store whose file or folder is not writable: opening requires read-write.
// Every error text starts with the file's path. Then creates
// any of SYS, MultiPS, DescriptionT, E_ that is missing, with its default
// rows, and loads the start-up settings.
OpenStoreResult OpenStore(const QString& folder, const QString& password);

// The open store: the database (StoreDb) and its two long-lived record sets,
// SYS (SysRs) and MultiPS ordered by ID (MultiPsRs). Owned by the
// application; current() gives the application's store to code that has no
// other way to reach it.
class Store {
public:
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    Database& db() { return db_; }
    RecordSet& sys() { return sys_; }
    RecordSet& multiPs() { return multiPs_; }
    const StartupSettings& startup() const { return startup_; }
    const QString& path() const { return path_; }

    static Store* current();
    static void setCurrent(Store* store);

private:
    friend OpenStoreResult OpenStore(const QString& folder, const QString& password);
    Store(Database db, QString path);

    Database db_;
    QString path_;
    RecordSet sys_;
    RecordSet multiPs_;
    StartupSettings startup_;
};

// Creates one of the four store tables with its fields and default rows
// (six SYS rows; 32 MultiPS rows), all or nothing.
StoreResult CreateStoreTable(Database& db, const QString& name);
