// The multi-supply console's views through its real widgets: the view
// buttons, the single view's scale combos stored per row or for all rows,
// clicks on thumbnail pieces and the thumbnail-size set-up.
#include <QCheckBox>
#include <QLineEdit>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include "multi/digit_panel.h"
#include "multi/thumbnail_setup.h"
#include "multi/thumbnail_setup_panel.h"
#include "multi_fixture.h"

namespace {

double rowValue(Store& store, const QString& id, const char* field)
{
    RecordSet& roster = store.multiPs();
    return roster.findFirst({{QStringLiteral("ID"), id}}) ? roster.current().real(QLatin1String(field)) : -1;
}

} // namespace

class TestMultiViews : public QObject {
    Q_OBJECT
private slots:
    void sliders_data();
    void sliders();
    void viewButtonsAndClicks();
    void scalesPerRowAndForAll();
    void thumbnailSetup();
};

void TestMultiViews::sliders_data()
{
    QTest::addColumn<bool>("width");
    QTest::addColumn<int>("value");
    QTest::addColumn<QSize>("maximum");
    QTest::addColumn<bool>("scale43");
    QTest::addColumn<QSize>("result");
    QTest::newRow("4:3 width 80") << true << 80 << QSize(200, 100) << true << QSize(80, 60);
    QTest::newRow("4:3 height at its maximum") << true << 80 << QSize(200, 50) << true << QSize(67, 50);
    QTest::newRow("4:3 height 30") << false << 30 << QSize(200, 100) << true << QSize(40, 30);
    QTest::newRow("4:3 width at its maximum") << false << 90 << QSize(100, 100) << true << QSize(100, 75);
    QTest::newRow("free") << true << 80 << QSize(200, 100) << false << QSize(80, 26);
    QTest::newRow("never 0") << true << 0 << QSize(200, 100) << false << QSize(1, 26);
}

void TestMultiViews::sliders()
{
    QFETCH(bool, width);
    QFETCH(int, value);
    QFETCH(QSize, maximum);
    QFETCH(bool, scale43);
    QFETCH(QSize, result);
    QCOMPARE(ThumbnailSliders(QSize(35, 26), width ? SliderMoved::Width : SliderMoved::Height, value, maximum, scale43),
             result);
}

void TestMultiViews::viewButtonsAndClicks()
{
    MultiFixture f;
    QVERIFY(f.open(2));
    QVERIFY(f.start());
    MultiFrm* c = f.console;
    ToolbarButton(c, 2)->trigger();
    QCOMPARE(c->viewMode(), qint16(0));
    QVERIFY(c->thumbnail(0)->digitPanel()->isVisible());
    QVERIFY(!c->thumbnail(0)->logPicture()->isVisible());
    ToolbarButton(c, 3)->trigger();
    QVERIFY(!c->thumbnail(0)->digitPanel()->isVisible());
    QVERIFY(c->thumbnail(0)->logPicture()->isVisible());
    QVERIFY(ToolbarButton(c, 3)->isChecked() && !ToolbarButton(c, 2)->isChecked());
    // A click on a piece selects its supply; a double click opens the large chart.
    QTest::mouseClick(c->thumbnail(1)->logPicture(), Qt::LeftButton);
    QCOMPARE(c->selectedSupply(), qint16(1));
    QTest::mouseDClick(Control<QLabel>(c, "LabV(3)"), Qt::LeftButton);
    QVERIFY(Control<QWidget>(c, "PBS")->isVisible());
    QVERIFY(!c->thumbnailArea()->isVisible());
    QCOMPARE(c->findChild<QLabel*>(QStringLiteral("LabSV(10)"))->text(), QStringLiteral("40.0V"));
    QTest::mouseClick(Control<QWidget>(c, "PBS"), Qt::LeftButton, {}, QPoint(2, 2));
    QVERIFY(c->thumbnailArea()->isVisible());
    QVERIFY(ToolbarButton(c, 7)->isChecked());
}

void TestMultiViews::scalesPerRowAndForAll()
{
    MultiFixture f;
    QVERIFY(f.open(3));
    QVERIFY(f.start());
    MultiFrm* c = f.console;
    c->selectSupply(1);
    c->showSingleView();
    QCOMPARE(Control<QComboBox>(c, "CmbVMax")->currentText(), QStringLiteral("40V"));
    QCOMPARE(Control<QComboBox>(c, "CmbTLen")->currentText(), QStringLiteral("180S"));
    ChooseEntry(Control<QComboBox>(c, "CmbVMax"), QStringLiteral("10V"));
    QCOMPARE(rowValue(*f.store, "01", "MaxV"), 10.0);
    QCOMPARE(rowValue(*f.store, "00", "MaxV"), 40.0);
    QCOMPARE(f.slot(1).MaxV, 10.0f);
    QCOMPARE(Control<QLabel>(c, "LabV(5)")->text(), QStringLiteral("10.0V"));
    QCOMPARE(Control<QLabel>(c, "LabSV(10)")->text(), QStringLiteral("10.0V"));
    QCOMPARE(Control<QLabel>(c, "LabSV(5)")->text(), QStringLiteral("5.0V"));
    // A minimum above the maximum moves to the last entry that keeps 1 V.
    ChooseEntry(Control<QComboBox>(c, "CmbVMin"), QStringLiteral("20V"));
    QCOMPARE(Control<QComboBox>(c, "CmbVMin")->currentText(), QStringLiteral("5V"));
    QCOMPARE(rowValue(*f.store, "01", "MinV"), 5.0);
    // The time window: T.Min 60 s, T.Len 600 s.
    ChooseEntry(Control<QComboBox>(c, "CmbTMin"), QStringLiteral("60S"));
    ChooseEntry(Control<QComboBox>(c, "CmbTLen"), QStringLiteral("720S"));
    Control<QComboBox>(c, "CmbTLen")->setCurrentText(QStringLiteral("600S"));
    emit Control<QComboBox>(c, "CmbTLen")->lineEdit()->editingFinished();
    QCOMPARE(Control<QLabel>(c, "LabST(2)")->text(), QStringLiteral("660S"));
    QCOMPARE(Control<QLabel>(c, "LabST(1)")->text(), QStringLiteral("360S"));
    QCOMPARE(Control<QLabel>(c, "LabST(0)")->text(), QStringLiteral("60S"));
    QCOMPARE(rowValue(*f.store, "01", "MaxT"), 660.0);
    QCOMPARE(rowValue(*f.store, "01", "MinT"), 60.0);
    // "All SP": every row and slot takes the selected supply's scales.
    Control<QCheckBox>(c, "CheckAll")->click();
    for (const char* id : {"00", "02", "31"}) {
        QCOMPARE(rowValue(*f.store, id, "MaxV"), 10.0);
        QCOMPARE(rowValue(*f.store, id, "MinV"), 5.0);
        QCOMPARE(rowValue(*f.store, id, "MaxT"), 660.0);
    }
    QCOMPARE(f.slot(0).MinT, 60);
    QCOMPARE(Control<QLabel>(c, "LabT(2)")->text(), QStringLiteral("660S"));
    // Still ticked: a choice goes to every row.
    ChooseEntry(Control<QComboBox>(c, "CmbWMax"), QStringLiteral("400W"));
    QCOMPARE(rowValue(*f.store, "00", "MaxW"), 400.0);
    QCOMPARE(rowValue(*f.store, "02", "MaxW"), 400.0);
}

void TestMultiViews::thumbnailSetup()
{
    MultiFixture f;
    QVERIFY(f.open(1));
    QVERIFY(f.start());
    MultiFrm* c = f.console;
    const int before = c->thumbnail(0)->logPicture()->width();
    ToolbarButton(c, 10)->trigger();
    ThumbnailSetupPanel* pbt = Control<ThumbnailSetupPanel>(c, "PBT");
    QVERIFY(pbt->isVisible());
    QVERIFY(!c->thumbnailArea()->isVisible());
    QCOMPARE(pbt->findChild<QSlider*>(QStringLiteral("SliderH"))->value(), 35);
    QCOMPARE(pbt->findChild<QSlider*>(QStringLiteral("SliderV"))->value(), 26);
    QVERIFY(!pbt->findChild<QCheckBox*>(QStringLiteral("Check1"))->isChecked());
    pbt->findChild<QCheckBox*>(QStringLiteral("Check1"))->click();
    pbt->findChild<QSlider*>(QStringLiteral("SliderH"))->setValue(60);
    QCOMPARE(pbt->findChild<QSlider*>(QStringLiteral("SliderV"))->value(), 45);
    QCOMPARE(pbt->findChild<QLabel*>(QStringLiteral("LabWidth"))->text(), QStringLiteral("60"));
    QCOMPARE(pbt->findChild<QLabel*>(QStringLiteral("LabHeight"))->text(), QStringLiteral("45"));
    pbt->findChild<QPushButton*>(QStringLiteral("CmdOK"))->click();
    QVERIFY(!pbt->isVisible());
    QVERIFY(c->thumbnailArea()->isVisible());
    QCOMPARE(ReadSetting(f.store->sys(), "ThumbnailW").value_or(""), QStringLiteral("60"));
    QCOMPARE(ReadSetting(f.store->sys(), "ThumbnailH").value_or(""), QStringLiteral("45"));
    QCOMPARE(ReadSetting(f.store->sys(), "Scale43").value_or(""), QStringLiteral("Y"));
    QVERIFY(c->thumbnail(0)->logPicture()->width() > before);
    // Cancel stores nothing.
    ToolbarButton(c, 10)->trigger();
    pbt->findChild<QSlider*>(QStringLiteral("SliderH"))->setValue(20);
    pbt->findChild<QPushButton*>(QStringLiteral("CmdCancel"))->click();
    QCOMPARE(ReadSetting(f.store->sys(), "ThumbnailW").value_or(""), QStringLiteral("60"));
    QVERIFY(!ToolbarButton(c, 10)->isChecked());
}

QTEST_MAIN(TestMultiViews)
#include "test_multi_views.moc"
