// The LCD panel and the output switch as real widgets on the offscreen
// platform: what they draw, which pictures and tooltips they show.
#include "single/lcd_panel.h"
#include "single/output_switch.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QSignalSpy>
#include <QtTest>

namespace {

bool isDark(QColor c)
{
    return c.lightness() < 90;
}

// The colour of a user point of PD in a grab of the whole panel.
QColor userPixel(const LcdPanel& panel, const QImage& image, QPointF user)
{
    const QPointF p = panel.PD()->mapToParent(panel.PD()->UserToPixel(user)) * image.devicePixelRatio();
    return image.pixelColor(p.toPoint());
}

struct Panel {
    QWidget host;
    LcdPanel* lcd;
    ReadoutState state;

    Panel()
    {
        auto* layout = new QHBoxLayout(&host);
        lcd = new LcdPanel;
        layout->addWidget(lcd);
        host.resize(lcd->sizeHint() + QSize(20, 20));
        host.show();
    }
    void valid(double volts, double amps, bool cv) { lcd->ApplyReadoutAction(state.validReading(volts, amps, cv), state); }
    void invalid(bool negative) { lcd->ApplyReadoutAction(state.invalidReading(negative), state); }
};

} // namespace

class TestLcdPanel : public QObject {
    Q_OBJECT
private slots:
    void namesAndCaptions();
    void drawsStrokesOnBackground_data();
    void drawsStrokesOnBackground();
    void panelFollowsTheReadings();
    void pollRepaintsOnlyChangedRows();
    void blinkRepaintsOnlyTheLamp();
    void lightClickIsReported();
    void highlight_data();
    void highlight();
    void outputStateKeepsHighlight();
    void hoverAsksTheConsole();
    void clickIsReported();
    void picturesAtEveryScale();
};

void TestLcdPanel::namesAndCaptions()
{
    Panel p;
    QVERIFY(p.host.findChild<LcdPanel*>("LCD"));
    QVERIFY(p.host.findChild<LcdSurface*>("PD"));
    QVERIFY(p.host.findChild<ActivityLight*>("P_Light"));
    QCOMPARE(p.host.findChild<QLabel*>("LcdMd(0)")->text(), QString("V - const"));
    QCOMPARE(p.host.findChild<QLabel*>("LcdMd(1)")->text(), QString("I - const"));

    OutputSwitch sw;
    QCOMPARE(sw.findChild<QLabel*>("LcdOutput")->text(), QString("OUTPUT"));
    QVERIFY(sw.findChild<SwitchPicture*>("ImageOnOff"));
}

// Points in PD user units: dark on a glyph stroke, background elsewhere, at
// the panel's normal size and at twice it (resizing only re-maps).
void TestLcdPanel::drawsStrokesOnBackground_data()
{
    QTest::addColumn<double>("zoom");
    QTest::newRow("normal size") << 1.0;
    QTest::newRow("twice the size") << 2.0;
}

void TestLcdPanel::drawsStrokesOnBackground()
{
    QFETCH(double, zoom);
    Panel p;
    p.host.resize((p.lcd->sizeHint().toSizeF() * zoom).toSize() + QSize(20, 20));
    p.valid(12.34, 1.234, true);   // rows "12.34", "1.234", "15.220"
    QVERIFY(p.lcd->isVisible());
    const QImage image = p.lcd->grab().toImage();

    const struct {
        QPointF at;
        bool dark;
        const char* what;
    } points[] = {
        {{6, 6}, true, "row 1 '1' right stroke"},
        {{12.5, 6}, true, "row 1 '2' middle stroke"},
        {{16.7, 11}, true, "row 1 decimal point"},
        {{8.2, 4}, false, "row 1 gap between digits"},
        {{3.5, 8.5}, false, "row 1 inside the '1' cell, left of its stroke"},
        {{1, 21}, false, "row 2 '1' has no left stroke"},
        {{7.7, 26}, true, "row 2 decimal point"},
        {{3.5, 31}, false, "row 3 '1' has no top stroke"},
        {{21.5, 31}, true, "row 3 '2' top stroke"},
        {{29, 36}, true, "row 3 '2' middle stroke at x 28"},
        {{37, 32.5}, false, "row 3 fifth digit is clipped"},
        {{28, 46}, false, "below the rows, right of the mode label"},
    };
    for (const auto& pt : points) {
        const QColor c = userPixel(*p.lcd, image, pt.at);
        QVERIFY2(isDark(c) == pt.dark, qPrintable(QString("%1 at (%2, %3): %4")
                                                      .arg(pt.what).arg(pt.at.x()).arg(pt.at.y())
                                                      .arg(c.name())));
    }
}

void TestLcdPanel::panelFollowsTheReadings()
{
    Panel p;
    QVERIFY(p.lcd->isHidden());
    auto* cv = p.lcd->LcdMd(0);
    auto* cc = p.lcd->LcdMd(1);

    p.valid(5.0, 2.0, true);
    QVERIFY(!p.lcd->isHidden());
    QVERIFY(!cv->isHidden() && cc->isHidden());
    QVERIFY(p.lcd->lightLit());
    QCOMPARE(p.lcd->PD()->Rows()[2], QString("0010"));
    p.valid(5.0, 1.0, false);
    QVERIFY(cv->isHidden() && !cc->isHidden());
    QVERIFY(!p.lcd->lightLit());   // blinks once per valid reading
    p.valid(5.0, 1.0, false);
    QVERIFY(p.lcd->lightLit());

    // One bad tick: nothing changes.
    p.invalid(true);
    QVERIFY(p.lcd->lightLit());
    QVERIFY(!p.lcd->isHidden());
    QVERIFY(!cc->isHidden());
    QCOMPARE(p.lcd->PD()->Rows()[0], QString(" 5.00"));

    // Second bad tick: light off; the panel stays while the log is not marked.
    p.invalid(false);
    QVERIFY(!p.lcd->lightLit());
    QVERIFY(!p.lcd->isHidden());
    p.invalid(true);
    QVERIFY(p.lcd->isHidden());

    // The next valid reading brings it back.
    p.valid(5.0, 1.0, true);
    QVERIFY(!p.lcd->isHidden());
}

namespace {

// The region of every paint event a widget gets.
struct PaintRecorder : QObject {
    QRegion painted;
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent*>(event)->region();
            ++paints;
        }
        return false;
    }
};

} // namespace

// A poll with the same reading leaves the digits alone; a new current
// repaints its rows, not the voltage row.
void TestLcdPanel::pollRepaintsOnlyChangedRows()
{
    Panel p;
    p.valid(5.0, 2.0, true);
    QTest::qWait(50);
    PaintRecorder recorder;
    p.lcd->PD()->installEventFilter(&recorder);

    p.valid(5.0, 2.0, true);
    QTest::qWait(50);
    QCOMPARE(recorder.paints, 0);

    p.valid(5.0, 1.0, true);
    QVERIFY(QTest::qWaitFor([&] { return recorder.paints > 0; }, 5000));
    const QRect voltageRow = QRectF(p.lcd->PD()->UserToPixel({0, 2}), p.lcd->PD()->UserToPixel({kLcdWidth, 10}))
                                 .toRect();
    const QRect currentRow = QRectF(p.lcd->PD()->UserToPixel({0, 17}), p.lcd->PD()->UserToPixel({kLcdWidth, 25}))
                                 .toRect();
    QVERIFY(!recorder.painted.intersects(voltageRow));
    QVERIFY(recorder.painted.contains(currentRow.center()));
}

// The lamp is drawn by the panel: a blink repaints the lamp's place in the
// panel and nothing around or behind it, and the lit lamp shows red there.
void TestLcdPanel::blinkRepaintsOnlyTheLamp()
{
    Panel p;
    p.valid(5.0, 2.0, true);
    QVERIFY(p.lcd->lightLit());
    QTest::qWait(50);
    const QRect lamp = p.lcd->P_Light()->geometry();
    const QImage lit = p.lcd->grab().toImage();
    const QColor centre = lit.pixelColor((QPointF(lamp.center()) * lit.devicePixelRatio()).toPoint());
    QVERIFY2(centre.red() > 150 && centre.green() < 120, qPrintable(centre.name()));

    PaintRecorder host, panel, surface;
    p.host.installEventFilter(&host);
    p.lcd->installEventFilter(&panel);
    p.lcd->PD()->installEventFilter(&surface);
    p.valid(5.0, 2.0, true); // same reading: only the blink
    QVERIFY(!p.lcd->lightLit());
    QVERIFY(!p.lcd->P_Light()->isHidden()); // the click target stays
    QCOMPARE(p.lcd->P_Light()->property("lit").toBool(), false);
    QVERIFY(QTest::qWaitFor([&] { return panel.paints > 0; }, 2000));
    QCOMPARE(host.paints, 0);
    QCOMPARE(surface.paints, 0);
    QVERIFY(panel.painted.boundingRect().width() <= lamp.width() + 4);
    QVERIFY(panel.painted.boundingRect().contains(lamp.center()));
    const QImage dark = p.lcd->grab().toImage();
    const QColor off = dark.pixelColor((QPointF(lamp.center()) * dark.devicePixelRatio()).toPoint());
    QVERIFY2(off.red() < 200 || off.green() > 150, qPrintable(off.name()));
}

void TestLcdPanel::lightClickIsReported()
{
    Panel p;
    p.valid(1.0, 1.0, true);
    QVERIFY(p.lcd->P_Light()->isVisible());
    QSignalSpy spy(p.lcd, &LcdPanel::lightClicked);
    QTest::mouseClick(p.lcd->P_Light(), Qt::LeftButton);
    QCOMPARE(spy.count(), 1);
}

// Output state, operation -> picture index and label colour.
void TestLcdPanel::highlight_data()
{
    QTest::addColumn<bool>("on");
    QTest::addColumn<QString>("ops");
    QTest::addColumn<int>("picture");
    QTest::addColumn<bool>("red");

    QTest::newRow("on") << true << "" << 5 << false;
    QTest::newRow("off") << false << "" << 6 << false;
    QTest::newRow("on highlighted") << true << "H" << 7 << true;
    QTest::newRow("off highlighted") << false << "H" << 8 << true;
    QTest::newRow("twice highlighted") << false << "HH" << 8 << true;
    QTest::newRow("on highlighted and back") << true << "HU" << 5 << false;
    QTest::newRow("off highlighted and back") << false << "HU" << 6 << false;
    QTest::newRow("unhighlight plain") << true << "U" << 5 << false;
}

void TestLcdPanel::highlight()
{
    QFETCH(bool, on);
    QFETCH(QString, ops);
    QFETCH(int, picture);
    QFETCH(bool, red);

    OutputSwitch sw;
    sw.showOutputOn(on);
    for (QChar op : ops)
        op == u'H' ? sw.highlight() : sw.unhighlight();
    QCOMPARE(sw.picture()->pictureIndex(), picture);
    const QColor label = sw.label()->palette().color(QPalette::WindowText);
    QCOMPARE(label, red ? QColor(128, 0, 0) : QColor(Qt::black));
    QCOMPARE(sw.picture()->toolTip(), on ? QString("Click to Output Off") : QString("Click to Output On"));
}

void TestLcdPanel::outputStateKeepsHighlight()
{
    OutputSwitch sw;
    sw.showOutputOn(true);
    sw.highlight();
    sw.showOutputOn(false);          // a successful "SOUT" while highlighted
    QCOMPARE(sw.picture()->pictureIndex(), 8);
    QCOMPARE(sw.picture()->toolTip(), QString("Click to Output On"));
    sw.showOutputOn(true);
    QCOMPARE(sw.picture()->pictureIndex(), 7);
    QCOMPARE(sw.picture()->toolTip(), QString("Click to Output Off"));
    sw.unhighlight();
    sw.showOutputOn(false);
    QCOMPARE(sw.picture()->pictureIndex(), 6);
    QVERIFY(!sw.showsOutputOn());
}

void TestLcdPanel::hoverAsksTheConsole()
{
    OutputSwitch sw;
    sw.show();
    bool allowed = false;
    sw.setMayHighlight([&allowed] { return allowed; });
    auto enter = [](QWidget* w) {
        QEnterEvent e(QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)), w->mapToGlobal(QPointF(2, 2)));
        QCoreApplication::sendEvent(w, &e);
    };
    enter(sw.picture());            // the step program runs
    QCOMPARE(sw.picture()->pictureIndex(), 6);
    enter(sw.label());
    QCOMPARE(sw.picture()->pictureIndex(), 6);

    allowed = true;
    enter(sw.label());             // the label highlights as well
    QCOMPARE(sw.picture()->pictureIndex(), 8);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&sw, &leave);
    QCOMPARE(sw.picture()->pictureIndex(), 6);
    enter(sw.picture());
    QCOMPARE(sw.picture()->pictureIndex(), 8);
}

void TestLcdPanel::clickIsReported()
{
    OutputSwitch sw;
    sw.show();
    QSignalSpy spy(&sw, &OutputSwitch::clicked);
    QTest::mouseClick(sw.picture(), Qt::LeftButton);
    QCOMPARE(spy.count(), 1);
    QTest::mouseClick(sw.label(), Qt::LeftButton);   // the label only highlights
    QCOMPARE(spy.count(), 1);
}

void TestLcdPanel::picturesAtEveryScale()
{
    SwitchImageList list;
    QVERIFY(list.Picture(4).isNull());
    QVERIFY(list.Picture(9).isNull());
    for (qreal dpr : {1.0, 2.0}) {
        QList<QImage> images;
        for (int i = 5; i <= 8; ++i) {
            const QPixmap pm = list.Picture(i, dpr);
            QCOMPARE(pm.size(), SwitchImageList::PictureSize() * dpr);
            QCOMPARE(pm.devicePixelRatio(), dpr);
            images.append(pm.toImage());
        }
        for (int a = 0; a < 4; ++a)
            for (int b = a + 1; b < 4; ++b)
                QVERIFY2(images[a] != images[b], qPrintable(QString("pictures %1 and %2").arg(a + 5).arg(b + 5)));
    }

    // A look at the finished panel: KRN_SCREENSHOT_DIR names a folder for PNGs.
    const QString dir = qEnvironmentVariable("KRN_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        QWidget host;
        auto* layout = new QHBoxLayout(&host);
        auto* lcd = new LcdPanel;
        auto* on = new OutputSwitch;
        auto* off = new OutputSwitch;
        layout->addWidget(lcd);
        layout->addWidget(on);
        layout->addWidget(off);
        ReadoutState state;
        state.validReading(12.34, 1.234, true);
        lcd->ApplyReadoutAction(state.validReading(12.34, 1.234, true), state);
        on->showOutputOn(true);
        off->showOutputOn(false);
        off->highlight();
        host.show();
        const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR", "1");
        host.grab().save(dir + "/lcd_panel_x" + scale + ".png");
    }
}

QTEST_MAIN(TestLcdPanel)
#include "test_lcd_panel.moc"
