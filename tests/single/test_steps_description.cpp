// Write-through of the description and location boxes into the supply's
// MultiPS row of a real store: only the operator's edits are stored.
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

#include "single/steps/description_write_through.h"
#include "store/record_set.h"
#include "store/store.h"
#include "store/store_location.h"

namespace {

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<Store> store;
    QWidget window;
    QLineEdit* description = new QLineEdit(&window);
    QLineEdit* location = new QLineEdit(&window);
    std::unique_ptr<DescriptionWriteThrough> through;
    QString address = QStringLiteral("10.0.0.5");
    int tab = 2;
    QStringList panels;

    bool open()
    {
        store = std::move(OpenStore(dir.path(), QLatin1String(DefaultStorePassword)).store);
        if (!store)
            return false;
        RecordSet& roster = store->multiPs();
        if (!roster.findFirst({{"ID", "03"}}))
            return false;
        roster.edit();
        roster.setField("Remote_IP", "10.0.0.5");
        if (!roster.update())
            return false;
        through = std::make_unique<DescriptionWriteThrough>(*store, description, location);
        through->setRosterKey([this] { return RosterKey{QString(), 0, false, address}; });
        through->setCurrentTab([this] { return tab; });
        QObject::connect(through.get(), &DescriptionWriteThrough::panelText, through.get(),
                         [this](int panel, const QString& text) { panels << QString::number(panel) + text; });
        window.show();
        return true;
    }

    QString field(const QString& name)
    {
        RecordSet rows(store->db(), "MultiPS");
        return rows.findFirst({{"ID", "03"}}) ? rows.current().text(name) : QStringLiteral("<no row>");
    }
};

} // namespace

class TestStepsDescription : public QObject {
    Q_OBJECT
private slots:
    void descriptionGoesToTheTabsField_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("field");
        QTest::newRow("waveform") << 0 << "DescriptionW";
        QTest::newRow("steps") << 2 << "DescriptionE";
        QTest::newRow("data log") << 3 << "DescriptionL";
    }
    void descriptionGoesToTheTabsField()
    {
        QFETCH(int, tab);
        QFETCH(QString, field);
        Fixture f;
        QVERIFY(f.open());
        f.tab = tab;
        QTest::keyClicks(f.description, "Burn-in");
        QCOMPARE(f.field(field), QString("Burn-in"));
        QCOMPARE(f.panels.last(), QString("3Description: Burn-in"));
        for (const QString other : {"DescriptionW", "DescriptionE", "DescriptionL"})
            if (other != field)
                QCOMPARE(f.field(other), QString());
    }

    void programTextIsNotStored()
    {
        Fixture f;
        QVERIFY(f.open());
        QTest::keyClicks(f.description, "mine");
        f.description->setText("from a log file");
        f.location->setText("elsewhere");
        QCOMPARE(f.field("DescriptionE"), QString("mine"));
        QCOMPARE(f.field("Location"), QString());
        QCOMPARE(f.panels.last(), QString("2Location: elsewhere"));
    }

    void locationIsCutToItsField()
    {
        Fixture f;
        QVERIFY(f.open());
        f.location->setMaxLength(100);
        QTest::keyClicks(f.location, "Rack 12, shelf 3, left side");
        QCOMPARE(f.location->text(), QString("Rack 12, shelf 3, le"));
        QCOMPARE(f.field("Location"), QString("Rack 12, shelf 3, le"));
    }

    void noRowNoWrite()
    {
        Fixture f;
        QVERIFY(f.open());
        f.address = "10.0.0.99";
        QTest::keyClicks(f.description, "x");
        QTest::keyClicks(f.location, "y");
        QCOMPARE(f.field("DescriptionE"), QString());
        QCOMPARE(f.field("Location"), QString());
    }
};

QTEST_MAIN(TestStepsDescription)
#include "test_steps_description.moc"
