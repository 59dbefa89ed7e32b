#include <QDir>
#include <QtTest>

#include "store/schema.h"
#include "store/settings.h"
#include "store/store.h"
#include "store/table_name.h"
#include "tests/store/store_fixture.h"

namespace {
const QString Password = QStringLiteral("zmzm");

QStringList Column(RecordSet& rs, const QString& field)
{
    QStringList out;
    for (const Record& r : rs.rows())
        out << r.text(field);
    return out;
}
} // namespace

class TestStoreOpen : public QObject {
    Q_OBJECT

    QString dbPath(const QTemporaryDir& dir) const { return dir.filePath(QStringLiteral("KRN.DB")); }

private slots:
    void firstStartCreatesTablesAndDefaultRows()
    {
        QTemporaryDir dir;
        OpenStoreResult opened = OpenStore(dir.path(), Password);
        QVERIFY2(opened.store, qPrintable(opened.error));
        Store& store = *opened.store;
        QCOMPARE(TableNames(store.db()), (QStringList{"SYS", "MultiPS", "DescriptionT", "E_", "AlarmRules"}));

        QCOMPARE(Column(store.sys(), "Object"),
                 (QStringList{"UsbPort", "CommPort", "ThumbnailW", "ThumbnailH", "ShowTandL", "Scale43"}));
        QCOMPARE(Column(store.sys(), "Property"), (QStringList{"1", "1", "35", "26", "1", "N"}));

        const QList<Record> roster = store.multiPs().rows();
        QCOMPARE(roster.size(), int(MaxSupplies));
        for (int i = 0; i < roster.size(); ++i) {
            const Record& r = roster.at(i);
            QCOMPARE(r.text("ID"), QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')));
            QCOMPARE(r.real("MaxV"), 40.0);
            QCOMPARE(r.real("MaxC"), 10.0);
            QCOMPARE(r.integer("MaxW"), 200);
            QCOMPARE(r.integer("MaxT"), 180);
            QCOMPARE(r.integer("MinT"), 0);
            QCOMPARE(r.boolean("Connect"), false);
            QVERIFY(!r.value("Remote_IP").isValid());
            QCOMPARE(r.integer("Remote_Port"), 0);
            QVERIFY(r.has("DescriptionW"));
        }
        QVERIFY(RecordSet(store.db(), "DescriptionT").rows().isEmpty());
        QVERIFY(RecordSet(store.db(), "E_").rows().isEmpty());
        RecordSet alarmRules(store.db(), "AlarmRules");
        QCOMPARE(Column(alarmRules, "Kind"), (QStringList{"link_lost", "output_found_off"}));

        QCOMPARE(store.startup().LinkMode, qint16(1));
        QCOMPARE(store.startup().CommPortSetting, qint16(1));
        QCOMPARE(store.startup().ThumbnailWidth, 35.0f);
        QCOMPARE(store.startup().ThumbnailHeight, 26.0f);
    }

    void storeLackingOnlyE_GetsOnlyE_()
    {
        QTemporaryDir dir;
        {
            OpenStoreResult opened = OpenStore(dir.path(), Password);
            QVERIFY(opened.store);
            Store& store = *opened.store;
            QVERIFY(WriteSetting(store.sys(), "UsbPort", "0"));
            QVERIFY(store.multiPs().findFirst({{"ID", "07"}}));
            store.multiPs().edit();
            store.multiPs().setField("Location", "Bench 7");
            QVERIFY(store.multiPs().update());
            QVERIFY(DropTable(store.db(), "E_"));
        }
        OpenStoreResult opened = OpenStore(dir.path(), Password);
        QVERIFY2(opened.store, qPrintable(opened.error));
        Store& store = *opened.store;
        QCOMPARE(TableNames(store.db()), (QStringList{"SYS", "MultiPS", "DescriptionT", "AlarmRules", "E_"}));
        QCOMPARE(store.sys().rows().size(), 6);
        QCOMPARE(ReadSetting(store.sys(), "UsbPort"), std::optional<QString>("0"));
        QCOMPARE(store.startup().LinkMode, qint16(0));
        QCOMPARE(store.multiPs().rows().size(), int(MaxSupplies));
        QVERIFY(store.multiPs().findFirst({{"ID", "07"}}));
        QCOMPARE(store.multiPs().current().text("Location"), QStringLiteral("Bench 7"));
    }

    // A missing row takes the default and is not added; a row that is there
    // keeps its text, even when that text is no number.
    void thumbnailWidthDefault_data()
    {
        QTest::addColumn<bool>("rowPresent");
        QTest::addColumn<QString>("text");
        QTest::addColumn<float>("width");
        QTest::newRow("missing row") << false << "" << 20.0f;
        QTest::newRow("number") << true << "41" << 41.0f;
        QTest::newRow("decimal") << true << " 12.5 " << 12.5f;
        QTest::newRow("empty text") << true << "" << 0.0f;
        QTest::newRow("not a number") << true << "wide" << 0.0f;
    }
    void thumbnailWidthDefault()
    {
        QFETCH(bool, rowPresent);
        QFETCH(QString, text);
        QFETCH(float, width);
        QTemporaryDir dir;
        {
            OpenStoreResult opened = OpenStore(dir.path(), Password);
            QVERIFY(opened.store);
            if (rowPresent)
                QVERIFY(WriteSetting(opened.store->sys(), "ThumbnailW", text));
            else
                QVERIFY(opened.store->sys().deleteWhere({{"Object", "ThumbnailW"}}));
        }
        OpenStoreResult opened = OpenStore(dir.path(), Password);
        QVERIFY2(opened.store, qPrintable(opened.error));
        QCOMPARE(opened.store->startup().ThumbnailWidth, width);
        QCOMPARE(opened.store->startup().ThumbnailHeight, 26.0f);
        QCOMPARE(ReadSetting(opened.store->sys(), "ThumbnailW").has_value(), rowPresent);
        QCOMPARE(opened.store->sys().rows().size(), rowPresent ? 6 : 5);
    }

    // Another program that follows the table layout, without the per-tab
    // description fields, made this store with the sqlcipher shell.
    void storeMadeByTheShellOpens()
    {
        QTemporaryDir dir;
        const QString script = QStringLiteral(
            "PRAGMA key = 'zmzm';\n"
            "CREATE TABLE SYS (Object TEXT, Property TEXT);\n"
            "INSERT INTO SYS VALUES ('UsbPort', '0');\n"
            "INSERT INTO SYS VALUES ('CommPort', '3');\n"
            "CREATE TABLE MultiPS (ID TEXT, Remote_IP TEXT, Remote_Port INTEGER, Location TEXT,"
            " Connect INTEGER, Visible INTEGER, MaxV REAL, MinV REAL, MaxC REAL, MinC REAL,"
            " MaxW INTEGER, MinW INTEGER, MaxT INTEGER, MinT INTEGER, Description TEXT);\n"
            "INSERT INTO MultiPS (ID, Remote_IP, Remote_Port, Connect, MaxV) VALUES ('01', '10.0.0.9', 4001, 1, 36);\n"
            "INSERT INTO MultiPS (ID, Description) VALUES ('00', 'first');\n"
            "CREATE TABLE DescriptionT (TableName TEXT, TableType TEXT, Address TEXT, Location TEXT,"
            " Sampling INTEGER, Date TEXT, Time TEXT, Description TEXT);\n"
            "CREATE TABLE E_ (Step INTEGER, Voltage REAL, Current REAL, Minute INTEGER, Second INTEGER, Output TEXT);\n");
        QCOMPARE(RunSqlcipherShell(dbPath(dir), script), QString());

        OpenStoreResult opened = OpenStore(dir.path(), Password);
        QVERIFY2(opened.store, qPrintable(opened.error));
        Store& store = *opened.store;
        QCOMPARE(store.startup().LinkMode, qint16(0));
        QCOMPARE(store.startup().CommPortSetting, qint16(3));
        QCOMPARE(store.startup().ThumbnailWidth, 20.0f);
        QCOMPARE(store.sys().rows().size(), 2);

        const QList<Record> roster = store.multiPs().rows();
        QCOMPARE(roster.size(), 2);
        QCOMPARE(roster.at(0).text("ID"), QStringLiteral("00"));
        QCOMPARE(roster.at(0).text("Description"), QStringLiteral("first"));
        QCOMPARE(roster.at(1).text("Remote_IP"), QStringLiteral("10.0.0.9"));
        QCOMPARE(roster.at(1).integer("Remote_Port"), 4001);
        QCOMPARE(roster.at(1).boolean("Connect"), true);
        QCOMPARE(roster.at(1).real("MaxV"), 36.0);
        for (const Record& r : roster) {
            QVERIFY(!r.has("DescriptionW"));
            QCOMPARE(r.text("DescriptionW"), QString());
            QCOMPARE(r.text("DescriptionE"), QString());
            QCOMPARE(r.text("DescriptionL"), QString());
        }
    }

    void fileIsEncrypted()
    {
        QTemporaryDir dir;
        const QString marker = QStringLiteral("MarkerText4711");
        {
            OpenStoreResult opened = OpenStore(dir.path(), Password);
            QVERIFY(opened.store);
            QVERIFY(WriteSetting(opened.store->sys(), "Remote_IP", marker));
        }
        const QByteArray bytes = FileBytes(dbPath(dir));
        QVERIFY(bytes.size() > 0);
        QVERIFY(!bytes.startsWith("SQLite format 3"));
        QVERIFY(!bytes.contains(marker.toLatin1()));
        QVERIFY(!bytes.contains("ThumbnailW"));
        // The default cipher settings: the shell opens it with the password.
        QCOMPARE(RunSqlcipherShell(dbPath(dir), "PRAGMA key = 'zmzm';\n"
                                                "SELECT Property FROM SYS WHERE Object = 'Remote_IP';\n"),
                 marker + u'\n');
    }

    // A file that does not open is reported with the engine's message and
    // keeps every byte.
    void unopenableFileIsLeftAlone_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("namesPassword");
        QTest::newRow("wrong password") << "wrong password" << "file is encrypted or is not a database" << true;
        QTest::newRow("not a database") << "text file" << "file is encrypted or is not a database" << true;
        QTest::newRow("cut inside the first page") << "cut 1500" << "database disk image is malformed" << false;
        QTest::newRow("cut after whole pages") << "cut pages" << "database disk image is malformed" << false;
        QTest::newRow("damaged last page") << "damaged" << "database disk image is malformed" << false;
    }
    void unopenableFileIsLeftAlone()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        QFETCH(bool, namesPassword);
        QTemporaryDir dir;
        QString password = Password;
        if (kind == "text file") {
            QByteArray text;
            for (int i = 0; i < 300; ++i)
                text += "Voltage,Current,Power\r\n";
            WriteBytes(dbPath(dir), text);
        } else {
            {
                OpenStoreResult opened = OpenStore(dir.path(), Password);
                QVERIFY(opened.store);
                // Enough rows that the tables run over several pages.
                RecordSet steps(opened.store->db(), "E_");
                for (int i = 0; i < 400; ++i)
                    QVERIFY(steps.add({{"Step", i}, {"Voltage", 1.5}, {"Output", "On"}}));
            }
            const QByteArray whole = FileBytes(dbPath(dir));
            if (kind == "wrong password")
                password = QStringLiteral("zmzn");
            else if (kind == "cut 1500")
                WriteBytes(dbPath(dir), whole.left(1500));
            else if (kind == "cut pages")
                WriteBytes(dbPath(dir), whole.left(whole.size() / 2 / 1024 * 1024));
            else
                WriteBytes(dbPath(dir), whole.left(whole.size() - 500) + QByteArray(16, '\0') + whole.right(484));
        }
        const QByteArray before = FileBytes(dbPath(dir));

        OpenStoreResult opened = OpenStore(dir.path(), password);
        QVERIFY(!opened.store);
        QVERIFY(!opened.error.isEmpty());
        QVERIFY2(opened.error.endsWith(message) || opened.error.contains(message + ':'), qPrintable(opened.error));
        QVERIFY2(opened.error.startsWith(QDir::toNativeSeparators(dbPath(dir)) + ": "), qPrintable(opened.error));
        // Where the key may be at fault, the operator reads how to give it.
        QCOMPARE(opened.error.contains("password is wrong") && opened.error.contains("KRN_STORE_PASSWORD"),
                 namesPassword);
        QCOMPARE(FileBytes(dbPath(dir)), before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"KRN.DB"});
    }

    // When the file or its folder is not writable the engine would open the
    // store read-only and lose every later write: opening is refused, with
    // the file named, and the file keeps every byte.
    void readOnlyStoreIsRefused_data()
    {
        QTest::addColumn<bool>("fileReadOnly");
        QTest::addColumn<bool>("folderReadOnly");
        QTest::newRow("file") << true << false;
        QTest::newRow("folder") << false << true;
        QTest::newRow("file and folder") << true << true;
    }
    void readOnlyStoreIsRefused()
    {
        QFETCH(bool, fileReadOnly);
        QFETCH(bool, folderReadOnly);
        QTemporaryDir dir;
        {
            OpenStoreResult opened = OpenStore(dir.path(), Password);
            QVERIFY(opened.store);
        }
        const QString path = dbPath(dir);
        const QByteArray before = FileBytes(path);
        const QFileDevice::Permissions readOnly = QFileDevice::ReadOwner | QFileDevice::ReadUser;
        const QFileDevice::Permissions folderReadOnly_ = readOnly | QFileDevice::ExeOwner | QFileDevice::ExeUser;
        const QFileDevice::Permissions folderWritable = QFile::permissions(dir.path());
        if (fileReadOnly)
            QVERIFY(QFile::setPermissions(path, readOnly));
        if (folderReadOnly)
            QVERIFY(QFile::setPermissions(dir.path(), folderReadOnly_));
        OpenStoreResult opened;
        {
            // An administrator's process writes past permission bits; the
            // store must see what the operator's account would.
            const PermissionChecksForRoot checks;
            if (!checks.ok())
                QSKIP("running as root without the means to drop the permission override");
            opened = OpenStore(dir.path(), Password);
        }
        QFile::setPermissions(dir.path(), folderWritable);
        QFile::setPermissions(path, readOnly | QFileDevice::WriteOwner | QFileDevice::WriteUser);
        QVERIFY2(!opened.store, "a read-only store was accepted");
        QVERIFY2(opened.error.startsWith(QDir::toNativeSeparators(path) + ": "), qPrintable(opened.error));
        QVERIFY2(opened.error.contains(fileReadOnly ? "read-only" : "folder is not writable"), qPrintable(opened.error));
        QCOMPARE(FileBytes(path), before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"KRN.DB"});

        // Writable again, the same store opens.
        QVERIFY2(OpenStore(dir.path(), Password).store, "the store did not open once writable");
    }

    // A store table without one of its columns would open and then fail
    // every write to it: refused at opening, named, and left as it was. The
    // per-tab descriptions of MultiPS may be missing.
    void tableLackingAColumnIsRefused_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("dropped");
        QTest::addColumn<QString>("message");
        QTest::newRow("SYS without Property") << "SYS" << QStringList{"Property"}
                                              << "the store is damaged: table SYS lacks the column Property";
        QTest::newRow("MultiPS without Connect and Visible")
            << "MultiPS" << QStringList{"Connect", "Visible"}
            << "the store is damaged: table MultiPS lacks the columns Connect, Visible";
        QTest::newRow("E_ without Output") << "E_" << QStringList{"Output"}
                                           << "the store is damaged: table E_ lacks the column Output";
        QTest::newRow("MultiPS without the per-tab descriptions")
            << "MultiPS" << QStringList{"DescriptionW", "DescriptionE", "DescriptionL"} << "";
        QTest::newRow("AlarmRules without the later rule columns")
            << "AlarmRules" << QStringList{"Deadband", "ClearDebounce", "Guidance"} << "";
    }
    void tableLackingAColumnIsRefused()
    {
        QFETCH(QString, table);
        QFETCH(QStringList, dropped);
        QFETCH(QString, message);
        QTemporaryDir dir;
        {
            OpenStoreResult opened = OpenStore(dir.path(), Password);
            QVERIFY(opened.store);
            QList<FieldDef> fields = StoreTableFields(table);
            fields.removeIf([&](const FieldDef& f) { return dropped.contains(f.name); });
            QVERIFY(DropTable(opened.store->db(), table));
            QVERIFY(CreateTable(opened.store->db(), table, fields));
        }
        const QByteArray before = FileBytes(dbPath(dir));
        OpenStoreResult opened = OpenStore(dir.path(), Password);
        if (message.isEmpty()) {
            QVERIFY2(opened.store, qPrintable(opened.error));
            return;
        }
        QVERIFY(!opened.store);
        QCOMPARE(opened.error, QDir::toNativeSeparators(dbPath(dir)) + ": " + message);
        QCOMPARE(FileBytes(dbPath(dir)), before);
    }

    void unwritableFolderGivesAnError()
    {
        QTemporaryDir dir;
        const QString plainFile = dir.filePath("plain");
        WriteBytes(plainFile, "x");
        OpenStoreResult opened = OpenStore(plainFile + "/sub", Password);
        QVERIFY(!opened.store);
        QVERIFY(!opened.error.isEmpty());
        QCOMPARE(FileBytes(plainFile), QByteArray("x"));
    }

    void missingFolderIsCreated()
    {
        QTemporaryDir dir;
        OpenStoreResult opened = OpenStore(dir.filePath("a/b"), Password);
        QVERIFY2(opened.store, qPrintable(opened.error));
        QVERIFY(QFileInfo::exists(dir.filePath("a/b/KRN.DB")));
    }
};

QTEST_GUILESS_MAIN(TestStoreOpen)
#include "test_store_open.moc"
