#define SQLITE_HAS_CODEC 1
#include "store/store.h"

#include "store/schema.h"
#include "store/settings.h"
#include "store/table_name.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <sqlcipher/sqlite3.h>

#include <cmath>
#include <limits>

namespace {

Store* currentStore = nullptr;

// Reads every page, so a damaged or cut-off file is reported now rather than
// when a console first touches the part that is missing.
StoreResult CheckIntegrity(Database& db)
{
    Statement check(db, QStringLiteral("PRAGMA quick_check"));
    QStringList problems;
    Statement::Step step;
    while ((step = check.step()) == Statement::Step::Row)
        problems << check.column(0).toString();
    if (step == Statement::Step::Error)
        return StoreResult::failure(check.error());
    if (problems == QStringList{QStringLiteral("ok")})
        return {};
    const QStringList details = problems.filter(QRegularExpression(QStringLiteral(R"(^(?!\*\*\*))")));
    return StoreResult::failure(QStringLiteral("database disk image is malformed: ") + details.value(0));
}

// A store table that lacks one of its columns opens, and then every write
// of that table fails: such a store is refused as damaged. The per-tab
// description fields of MultiPS may be missing (stores made before them):
// the single console reads their absence as empty text.
StoreResult ColumnNames(Database& db, const QString& quotedTable, QStringList* names)
{
    Statement info(db, QStringLiteral("PRAGMA table_info(%1)").arg(quotedTable));
    Statement::Step step;
    while ((step = info.step()) == Statement::Step::Row)
        *names << info.column(1).toString();
    if (step == Statement::Step::Error)
        return StoreResult::failure(info.error());
    return {};
}

// The rule columns later versions added; an older store gets them, with
// the values that keep its rules as they were.
QList<QPair<QString, QString>> AddedRuleColumnDefaults()
{
    return {{QStringLiteral("Deadband"), QStringLiteral("REAL DEFAULT -1")},
            {QStringLiteral("ClearDebounce"), QStringLiteral("INTEGER DEFAULT 1")},
            {QStringLiteral("Guidance"), QStringLiteral("TEXT(200) DEFAULT ''")}};
}

bool IsAddedRuleColumn(const QString& column)
{
    for (const auto& [name, type] : AddedRuleColumnDefaults())
        if (name == column)
            return true;
    return false;
}

StoreResult CheckColumns(Database& db, const QString& name)
{
    const auto quoted = QuotedTableName(name);
    if (!quoted)
        return StoreResult::failure(QStringLiteral("invalid table name: %1").arg(name));
    QStringList present;
    if (StoreResult r = ColumnNames(db, *quoted, &present); !r)
        return r;
    static const QStringList optional = {QStringLiteral("DescriptionW"), QStringLiteral("DescriptionE"),
                                         QStringLiteral("DescriptionL")};
    QStringList missing;
    for (const FieldDef& field : StoreTableFields(name))
        if (!present.contains(field.name, Qt::CaseInsensitive)
            && !(name == QLatin1String("MultiPS") && optional.contains(field.name))
            && !(name == QLatin1String("AlarmRules") && IsAddedRuleColumn(field.name)))
            missing << field.name;
    if (missing.isEmpty())
        return {};
    return StoreResult::failure(QStringLiteral("the store is damaged: table %1 lacks the column%2 %3")
                                    .arg(name, missing.size() > 1 ? QStringLiteral("s") : QString(),
                                         missing.join(QLatin1String(", "))));
}

StoreResult AddRuleColumns(Database& db)
{
    QStringList present;
    if (StoreResult r = ColumnNames(db, QStringLiteral("\"AlarmRules\""), &present); !r)
        return r;
    for (const auto& [column, type] : AddedRuleColumnDefaults())
        if (!present.contains(column, Qt::CaseInsensitive))
            if (StoreResult r = db.exec(QStringLiteral("ALTER TABLE \"AlarmRules\" ADD COLUMN \"%1\" %2").arg(column, type)); !r)
                return r;
    return {};
}

StoreResult WriteDefaultRows(Database& db, const QString& name)
{
    RecordSet rows(db, name);
    if (name == QLatin1String("SYS")) {
        const QList<QPair<QString, QString>> defaults = {
            {"UsbPort", "1"},    {"CommPort", "1"},  {"ThumbnailW", "35"},
            {"ThumbnailH", "26"}, {"ShowTandL", "1"}, {"Scale43", "N"},
        };
        for (const auto& [key, value] : defaults)
            if (StoreResult r = rows.add({{"Object", key}, {"Property", value}}); !r)
                return r;
    } else if (name == QLatin1String("MultiPS")) {
        for (int i = 0; i < MaxSupplies; ++i) {
            StoreResult r = rows.add({{"ID", QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'))},
                                      {"Connect", false},
                                      {"Visible", false},
                                      {"MaxV", 40.0},
                                      {"MinV", 0.0},
                                      {"MaxC", 10.0},
                                      {"MinC", 0.0},
                                      {"MaxW", 200},
                                      {"MinW", 0},
                                      {"MaxT", 180},
                                      {"MinT", 0}});
            if (!r)
                return r;
        }
    } else if (name == QLatin1String("AlarmRules")) {
        // Bench-wide defaults: a link lost for a minute, and an output found
        // off that the program had switched on, are told to the operator.
        const QList<QPair<QString, QString>> defaults = {{"link-lost", "link_lost"},
                                                        {"output-found-off", "output_found_off"}};
        for (const auto& [ruleName, kind] : defaults) {
            StoreResult r = rows.add({{"Supply", QStringLiteral("*")},
                                      {"Name", ruleName},
                                      {"Kind", kind},
                                      {"Limit", 0.0},
                                      {"Percent", false},
                                      {"Of", QStringLiteral("voltage")},
                                      {"ForSeconds", kind == QLatin1String("link_lost") ? 60.0 : 0.0},
                                      {"Debounce", 1},
                                      {"Latching", false},
                                      {"Severity", QStringLiteral("warning")},
                                      {"Action", QStringLiteral("notify")},
                                      {"Enabled", true},
                                      {"Deadband", -1.0},
                                      {"ClearDebounce", 1},
                                      {"Guidance", QString()}});
            if (!r)
                return r;
        }
    }
    return {};
}

// The engine needs to create its journal beside the file for every write.
// Tried by creating a file, not by reading permission bits: those say
// nothing for a read-only mount or an administrator's process.
bool FolderTakesNewFiles(const QString& folder)
{
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral("KRN.DB.probe.XXXXXX")));
    return probe.open();
}

} // namespace

StoreResult CreateStoreTable(Database& db, const QString& name)
{
    const QList<FieldDef> fields = StoreTableFields(name);
    if (fields.isEmpty())
        return StoreResult::failure(QStringLiteral("not a store table: %1").arg(name));
    Transaction transaction(db);
    if (StoreResult r = transaction.begun(); !r)
        return r;
    if (StoreResult r = CreateTable(db, name, fields); !r)
        return r;
    if (StoreResult r = WriteDefaultRows(db, name); !r)
        return r;
    return transaction.commit();
}

Store::Store(Database db, QString path)
    : db_(std::move(db)), path_(std::move(path)), sys_(db_, QStringLiteral("SYS")),
      multiPs_(db_, QStringLiteral("MultiPS"), QStringLiteral("ID"))
{
}

Store* Store::current()
{
    return currentStore;
}

void Store::setCurrent(Store* store)
{
    currentStore = store;
}

OpenStoreResult OpenStore(const QString& folder, const QString& password)
{
    const QString path = QDir(folder).filePath(QLatin1String(StoreFileName));
    // Every failure names the file, so the operator knows which one to fix.
    const auto failed = [&path](const QString& message) {
        return OpenStoreResult{nullptr, QDir::toNativeSeparators(path) + QStringLiteral(": ")
                                            + StoreResult::failure(message).error};
    };
    // An empty key would make SQLCipher write a plain, unencrypted file.
    if (password.isEmpty())
        return failed(QStringLiteral("the store password is empty"));

    const bool exists = QFileInfo::exists(path);
    if (!exists)
        QDir().mkpath(folder); // a failure shows as the engine's open error below

    Database db;
    if (StoreResult r = db.open(path, exists ? Database::OpenMode::ExistingOnly : Database::OpenMode::CreateIfMissing);
        !r)
        return failed(r.error);
    if (StoreResult r = db.setKey(password.toUtf8()); !r)
        return failed(r.error);
    // The key is only tried on the first read: a wrong password or a file that
    // is no database fails here, before anything is written.
    if (StoreResult r = db.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")); !r) {
        // The engine cannot tell a wrong key from a file of something else;
        // the operator needs to hear about the password, and how to give it.
        if (exists && sqlite3_extended_errcode(db.handle()) == SQLITE_NOTADB)
            return failed(r.error + QStringLiteral(": the store password is wrong (or the file is not a store). "
                                                   "Give the store's password in the environment variable "
                                                   "KRN_STORE_PASSWORD before starting the program; when it is "
                                                   "not set, the documented default password is used."));
        return failed(r.error);
    }
    if (exists)
        if (StoreResult r = CheckIntegrity(db); !r)
            return failed(r.error);
    // A store that cannot be written would lose every later change without
    // a word: opening requires read-write.
    if (db.isReadOnly())
        return failed(QStringLiteral("the file is read-only; the store must be writable"));
    if (!FolderTakesNewFiles(folder))
        return failed(QStringLiteral("its folder is not writable; the store needs to write beside the file"));

    QString error;
    const QStringList present = TableNames(db, &error);
    if (!error.isEmpty())
        return failed(error);
    for (const QString& name : StoreTables)
        if (present.contains(name, Qt::CaseSensitive))
            if (StoreResult r = CheckColumns(db, name); !r)
                return failed(r.error);
    for (const QString& name : StoreTables)
        if (!present.contains(name, Qt::CaseSensitive))
            if (StoreResult r = CreateStoreTable(db, name); !r)
                return failed(r.error);
    if (StoreResult r = AddRuleColumns(db); !r)
        return failed(r.error);

    std::unique_ptr<Store> store(new Store(std::move(db), path));
    StartupSettings& s = store->startup_;
    const auto load = [&](const QString& key, auto apply) {
        const auto value = ReadSetting(store->sys_, key);
        if (value)
            apply(*value);
        return store->sys_.lastError();
    };
    for (const QString& e : {
             load(QStringLiteral("UsbPort"), [&](const QString& v) { s.LinkMode = SettingInt16(v); }),
             load(QStringLiteral("CommPort"), [&](const QString& v) { s.CommPortSetting = SettingInt16(v); }),
             load(QStringLiteral("ThumbnailW"), [&](const QString& v) { s.ThumbnailWidth = ThumbnailSizeSetting(v); }),
             load(QStringLiteral("ThumbnailH"), [&](const QString& v) { s.ThumbnailHeight = ThumbnailSizeSetting(v); }),
         })
        if (!e.isEmpty())
            return failed(e);
    store->multiPs_.rows();
    if (!store->multiPs_.lastError().isEmpty())
        return failed(store->multiPs_.lastError());
    return OpenStoreResult{std::move(store), QString()};
}
