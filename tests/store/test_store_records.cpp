#include <QtTest>

#include <limits>

#include "common/number_format.h"

#include "store/caption.h"
#include "store/schema.h"
#include "store/settings.h"
#include "store/store.h"
#include "store/store_location.h"
#include "store/table_name.h"
#include "tests/store/store_fixture.h"

class TestStoreRecords : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<Store> store_;

    void reopen()
    {
        store_.reset();
        OpenStoreResult opened = OpenStore(dir_->path(), "zmzm");
        QVERIFY2(opened.store, qPrintable(opened.error));
        store_ = std::move(opened.store);
    }


private slots:
    // Every test starts from a new store.
    void init()
    {
        dir_ = std::make_unique<QTemporaryDir>();
        reopen();
    }
    void cleanup()
    {
        store_.reset();
        dir_.reset();
    }

    void settingsRoundTrip()
    {
        RecordSet& sys = store_->sys();
        QCOMPARE(ReadSetting(sys, "Local_port"), std::nullopt);
        QVERIFY(WriteSetting(sys, "Local_port", "6008"));
        QCOMPARE(ReadSetting(sys, "Local_port"), std::optional<QString>("6008"));
        QVERIFY(WriteSetting(sys, "Local_port", "6010"));
        QCOMPARE(ReadSetting(sys, "Local_port"), std::optional<QString>("6010"));
        QCOMPARE(sys.rows({{"Object", "Local_port"}}).size(), 1);

        QCOMPARE(ReadSettingOrDefault(sys, "Remote_Port", "4001"), QStringLiteral("4001"));
        QCOMPARE(ReadSetting(sys, "Remote_Port"), std::nullopt);
        QCOMPARE(ReadSettingOrAdd(sys, "Remote_Port", "4001"), QStringLiteral("4001"));
        QCOMPARE(ReadSetting(sys, "Remote_Port"), std::optional<QString>("4001"));
        QCOMPARE(ReadSettingOrAdd(sys, "Remote_Port", "9999"), QStringLiteral("4001"));

        // Key matching is exact; the key and value are data, never SQL.
        QCOMPARE(ReadSetting(sys, "usbport"), std::nullopt);
        const QString hostile = "x'); DROP TABLE SYS; --";
        QVERIFY(WriteSetting(sys, hostile, hostile));
        QCOMPARE(ReadSetting(sys, hostile), std::optional<QString>(hostile.left(30)));
        QVERIFY(TableNames(store_->db()).contains("SYS"));

        // Property is Text(30): longer text is cut when written.
        QVERIFY(WriteSetting(sys, "Remote_IP", QString(40, u'7')));
        QCOMPARE(ReadSetting(sys, "Remote_IP"), std::optional<QString>(QString(30, u'7')));

        // Values survive a reopen.
        reopen();
        QCOMPARE(ReadSetting(store_->sys(), "Local_port"), std::optional<QString>("6010"));
    }

    // Settings are text anyone can edit: their numbers are held to what the
    // variables take, and a store holding a huge value still opens.
    void settingNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("number");
        QTest::addColumn<int>("int16");
        QTest::addColumn<float>("thumbnail");
        QTest::addColumn<int>("view");
        QTest::addColumn<int>("pass"); // PassMode: only a plain 1 is "all at once"
        QTest::newRow("ordinary") << "35" << 35.0 << 35 << 35.0f << 1 << 0;
        QTest::newRow("view 2") << " 2 " << 2.0 << 2 << 2.0f << 2 << 0;
        QTest::newRow("all at once") << " 1 " << 1.0 << 1 << 1.0f << 1 << 1;
        QTest::newRow("huge") << "1e9" << 1e9 << 32767 << MaxThumbnailMm << 1 << 0;
        QTest::newRow("beyond int") << "1e20" << 1e20 << 32767 << MaxThumbnailMm << 1 << 0;
        QTest::newRow("negative huge") << "-1e20" << -1e20 << -32768 << 0.0f << 1 << 0;
        QTest::newRow("not a number") << "nan" << 0.0 << 0 << 0.0f << 0 << 0;
        QTest::newRow("infinite") << "inf" << 0.0 << 0 << 0.0f << 0 << 0;
        QTest::newRow("text") << "Y" << 0.0 << 0 << 0.0f << 0 << 0;
        QTest::newRow("view not whole") << "1.5" << 1.5 << 2 << 1.5f << 1 << 0;
    }
    void settingNumbers()
    {
        QFETCH(QString, text);
        QFETCH(double, number);
        QFETCH(int, int16);
        QFETCH(float, thumbnail);
        QFETCH(int, view);
        QFETCH(int, pass);
        QCOMPARE(SettingNumber(text), number);
        QCOMPARE(int(SettingInt16(text)), int16);
        QCOMPARE(ThumbnailSizeSetting(text), thumbnail);
        QCOMPARE(int(ViewModeSetting(text)), view);
        QCOMPARE(int(PassModeSetting(text)), pass);
    }
    void hugeSettingsAndFieldsOpen()
    {
        QVERIFY(WriteSetting(store_->sys(), "ThumbnailW", "1e9"));
        QVERIFY(WriteSetting(store_->sys(), "ThumbnailH", "1e6"));
        QVERIFY(WriteSetting(store_->sys(), "UsbPort", "1e20"));
        reopen();
        QCOMPARE(store_->startup().ThumbnailWidth, MaxThumbnailMm);
        QCOMPARE(store_->startup().ThumbnailHeight, MaxThumbnailMm);
        QCOMPARE(store_->startup().LinkMode, qint16(32767));
        // A stored real beyond a single's range, a whole number beyond 64 bits.
        QVERIFY(store_->db().exec("UPDATE MultiPS SET MaxV = 1e300, MaxT = 1e30, MinT = -1e30 WHERE ID = '00'"));
        RecordSet& roster = store_->multiPs();
        QVERIFY(roster.findFirst({{"ID", "00"}}));
        QCOMPARE(roster.current().text("MaxV"), ShortestText(std::numeric_limits<float>::max()));
        QCOMPARE(roster.current().integer("MaxT"), std::numeric_limits<qint64>::max());
        QCOMPARE(roster.current().integer("MinT"), std::numeric_limits<qint64>::min());
        QCOMPARE(WindowSizeSetting("1180x760"), QSize(1180, 760));
        QCOMPARE(WindowSizeSetting("1e9x-5"), QSize(20000, 100));
        QVERIFY(!WindowSizeSetting("1180").isValid());
    }

    void recordSetVerbs()
    {
        RecordSet steps(store_->db(), "E_");
        for (int step : {3, 1, 2})
            QVERIFY(steps.add({{"Step", step}, {"Voltage", 1.5f * step}, {"Output", step == 2 ? "Off" : "On"}}));

        RecordSet ordered(store_->db(), "E_", "Step");
        QList<int> order;
        for (const Record& r : ordered.rows())
            order << int(r.integer("Step"));
        QCOMPARE(order, (QList<int>{1, 2, 3}));

        // Text "2" finds the INTEGER 2, as a condition typed by a caller would.
        QVERIFY(ordered.findFirst({{"Step", "2"}}));
        const Record two = ordered.current();
        QCOMPARE(two.real("Voltage"), 3.0);
        QCOMPARE(two.text("Output"), QStringLiteral("Off"));
        QCOMPARE(two.text("Minute"), QString()); // NULL
        QCOMPARE(two.integer("Minute"), 0);
        QCOMPARE(two.text("NoSuchField"), QString());

        ordered.edit();
        ordered.setField("Minute", 4);
        ordered.setField("Current", 0.1f);
        ordered.setField("Output", "Toggled"); // Text(3)
        QVERIFY(ordered.update());
        QCOMPARE(ordered.current().integer("Minute"), 4);
        QCOMPARE(ordered.current().text("Current"), QStringLiteral("0.1"));
        QCOMPARE(float(ordered.current().real("Current")), 0.1f);
        QCOMPARE(ordered.current().text("Output"), QStringLiteral("Tog"));
        ordered.edit();
        ordered.setField("Minute", QVariant()); // back to NULL
        QVERIFY(ordered.update());
        QVERIFY(!ordered.current().value("Minute").isValid());

        QVERIFY(!ordered.findFirst({{"Step", 7}}));
        QVERIFY(ordered.noMatch());
        QVERIFY(ordered.lastError().isEmpty());
        QVERIFY(!ordered.findFirst({{"Nope", 1}}));
        QVERIFY(!ordered.lastError().isEmpty());
        ordered.edit();
        QVERIFY(!ordered.update()); // no current row after the failed find

        QVERIFY(ordered.findFirst({{"Step", 1}}));
        QVERIFY(ordered.deleteCurrent());
        QVERIFY(ordered.deleteWhere({{"Output", "On"}}));
        QCOMPARE(ordered.rows().size(), 1);
        QCOMPARE(ordered.rows().first().integer("Step"), 2);

        // An unknown field is refused, not silently dropped.
        QVERIFY(!ordered.add({{"Step", 9}, {"Bogus", 1}}));
        QCOMPARE(ordered.rows().size(), 1);
    }

    void booleanAndDateFields()
    {
        RecordSet multi(store_->db(), "MultiPS", "ID");
        QVERIFY(multi.findFirst({{"ID", "31"}}));
        multi.edit();
        multi.setField("Connect", true);
        multi.setField("descriptionw", "wave notes"); // field names ignore case
        QVERIFY(multi.update());
        QCOMPARE(multi.rows({{"Connect", true}}).size(), 1);
        QCOMPARE(multi.current().boolean("Connect"), true);
        QCOMPARE(multi.current().text("DescriptionW"), QStringLiteral("wave notes"));

        RecordSet catalogue(store_->db(), "DescriptionT");
        QVERIFY(catalogue.add({{"TableName", "Group_A"}, {"Date", QDate(2024, 5, 31)}, {"Time", QTime(14, 3, 9)}}));
        QCOMPARE(catalogue.current().text("Date"), QStringLiteral("2024-05-31"));
        QCOMPARE(catalogue.current().text("Time"), QStringLiteral("14:03:09"));
    }

    void transactionIsAllOrNothing()
    {
        RecordSet steps(store_->db(), "E_");
        {
            Transaction t(store_->db());
            QVERIFY(t.begun());
            for (int i = 1; i <= 20; ++i)
                QVERIFY(steps.add({{"Step", i}}));
        } // no commit: rolled back
        QCOMPARE(steps.rows().size(), 0);
        {
            Transaction t(store_->db());
            for (int i = 1; i <= 20; ++i)
                QVERIFY(steps.add({{"Step", i}}));
            QVERIFY(t.commit());
        }
        QCOMPARE(steps.rows().size(), 20);
    }

    void groupLogTable()
    {
        const QString name = "Group_Run_1";
        QVERIFY(CreateTable(store_->db(), name,
                            {{"ID", FieldType::Long}, {"Time", FieldType::Text, 10}, {"Voltage", FieldType::Text, 20},
                             {"Current", FieldType::Text, 80}}));
        QVERIFY(TableNames(store_->db()).contains(name));
        RecordSet log(store_->db(), name, "ID");
        QVERIFY(log.add({{"ID", 0}, {"Time", "Addr:03"}, {"Voltage", "Loca:Bench"}}));
        QCOMPARE(log.rows().size(), 1);
        QVERIFY(!CreateTable(store_->db(), name, {{"ID", FieldType::Long}})); // already there
        QVERIFY(DropTable(store_->db(), name));
        QVERIFY(!TableNames(store_->db()).contains(name));
        QVERIFY(!RecordSet(store_->db(), "x; DROP TABLE SYS").add({{"ID", 1}}));
        QVERIFY(TableNames(store_->db()).contains("SYS"));
    }

    void tableNameValidation_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("valid");
        QTest::newRow("store table") << "E_" << true;
        QTest::newRow("group log") << "Group_Line3_2024" << true;
        QTest::newRow("longest") << QString(MaxTableNameLength, u'a') << true;
        QTest::newRow("too long") << QString(MaxTableNameLength + 1, u'a') << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("statement") << "x; DROP TABLE SYS" << false;
        QTest::newRow("double quote") << "Group_\"x" << false;
        QTest::newRow("single quote") << "Group_'x" << false;
        QTest::newRow("bracket") << "Group_]x" << false;
        QTest::newRow("blank") << "Group A" << false;
        QTest::newRow("non-ASCII letter") << "Gruppe_\u00e4" << false;
        QTest::newRow("engine table") << "sqlite_master" << false;
    }
    void tableNameValidation()
    {
        QFETCH(QString, name);
        QFETCH(bool, valid);
        QCOMPARE(IsValidTableName(name), valid);
        QCOMPARE(QuotedTableName(name).has_value(), valid);
        if (valid)
            QCOMPARE(*QuotedTableName(name), u'"' + name + u'"');
    }

    void quoteIdentifierDoublesQuotes()
    {
        QCOMPARE(QuoteIdentifier("a\"b"), QStringLiteral("\"a\"\"b\""));
    }

    void storeLocation_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("envDir");
        QTest::addColumn<QString>("envPassword");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("password");
        const QStringList none{"krn-control"};
        QTest::newRow("defaults") << none << "" << "" << "/opt/krn" << "zmzm";
        QTest::newRow("environment") << none << "/srv/store" << "s3cret" << "/srv/store" << "s3cret";
        QTest::newRow("option beats environment")
            << QStringList{"krn-control", "--store-dir", "/data"} << "/srv/store" << "" << "/data" << "zmzm";
        QTest::newRow("option with equals") << QStringList{"krn-control", "--store-dir=/d e"} << "" << ""
                                            << "/d e" << "zmzm";
        QTest::newRow("option without value") << QStringList{"krn-control", "--store-dir"} << "" << ""
                                              << "/opt/krn" << "zmzm";
    }
    void storeLocation()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, envDir);
        QFETCH(QString, envPassword);
        QFETCH(QString, folder);
        QFETCH(QString, password);
        QProcessEnvironment env;
        if (!envDir.isEmpty())
            env.insert("KRN_STORE_DIR", envDir);
        env.insert("KRN_STORE_PASSWORD", envPassword);
        const StoreLocation location = ResolveStoreLocation(arguments, env, "/opt/krn");
        QCOMPARE(location.folder, folder);
        QCOMPARE(location.password, password);
    }

    void emptyPasswordIsRefused()
    {
        QTemporaryDir dir;
        QVERIFY(!OpenStore(dir.path(), "").store);
        QVERIFY(!QFileInfo::exists(dir.filePath("KRN.DB")));
    }

    void caption_data()
    {
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<int>("revision");
        QTest::addColumn<QString>("caption");
        QTest::newRow("no revision") << 1 << 0 << 0 << "KRN Control Application Software V1.0";
        QTest::newRow("revision") << 2 << 13 << 4 << "KRN Control Application Software V2.13.4";
    }
    void caption()
    {
        QFETCH(int, major);
        QFETCH(int, minor);
        QFETCH(int, revision);
        QFETCH(QString, caption);
        QCOMPARE(ApplicationCaption(major, minor, revision), caption);
    }
};

QTEST_GUILESS_MAIN(TestStoreRecords)
#include "test_store_records.moc"
