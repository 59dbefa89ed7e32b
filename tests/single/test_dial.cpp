#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QtMath>

#include <cmath>

#include "single/dial_geometry.h"
#include "single/setpoint_dial.h"

Q_DECLARE_METATYPE(SupplyLimits)

namespace {

// Stands in for the console: two setpoint boxes that take the dial's texts.
class FakeConsole : public SetpointDialSource {
public:
    int mode = 0;
    QString box[2] = {QStringLiteral("1.0V"), QStringLiteral("0.50A")};
    SupplyLimits limits{16, 5, 16, 5};
    int dialMode() const override { return mode; }
    QString setpointText(int index) const override { return box[index]; }
    SupplyLimits supplyLimits() const override { return limits; }
};

// A point at `radius` from the dial centre in the middle of sector `sector`.
QPointF sectorMiddle(int sector, double radius)
{
    const double a = qDegreesToRadians(180.0 + 30.0 * sector + 15.0);
    return {DialCentreX + radius * std::cos(a), DialCentreY + radius * std::sin(a)};
}

struct DialFixture {
    QWidget window;
    SetpointDial* dial = nullptr;
    FakeConsole console;

    explicit DialFixture(QSize size)
    {
        dial = new SetpointDial(&window);
        dial->setSource(&console);
        dial->setGeometry(QRect(QPoint(0, 0), size));
        window.resize(size);
        QObject::connect(dial, &SetpointDial::setpointTurned,
                         [this](int index, const QString& text) { console.box[index] = text; });
        window.show();
    }
    QPoint pixel(QPointF dialPoint) const { return dial->toPixel(dialPoint).toPoint(); }
    void press(QPointF at) { QTest::mousePress(dial, Qt::LeftButton, {}, pixel(at)); }
    void moveTo(QPointF at) { QTest::mouseMove(dial, pixel(at)); }
    void release(QPointF at) { QTest::mouseRelease(dial, Qt::LeftButton, {}, pixel(at)); }
};

} // namespace

class TestDial : public QObject {
    Q_OBJECT
private slots:
    void sector_data();
    void sector();
    void stepCount_data();
    void stepCount();
    void turnedText_data();
    void turnedText();
    void drawList();
    void stateOutsideFaceAndCentre();
    void fullTurnOnWidget_data();
    void fullTurnOnWidget();
    void pressAwayFromKnobChangesNothing();
    void releaseLetsGo();
    void currentModeOnWidget();
    void rendersAnInstrument();
};

void TestDial::sector_data()
{
    QTest::addColumn<double>("dx");
    QTest::addColumn<double>("dy");
    QTest::addColumn<int>("expected");

    for (int s = 0; s < 12; ++s) {
        const QPointF p = sectorMiddle(s, 400);
        QTest::addRow("middle of sector %d", s) << p.x() - DialCentreX << p.y() - DialCentreY << s;
    }
    // Both sides of every boundary; on the 30-degree lines through the
    // diagonals' sides |dy| = d/2 (3 dy^2 = dx^2) lies between the pairs.
    struct Row { const char* name; double dx, dy; int sector; };
    const Row rows[] = {
        {"0|1 near horizontal", -174, -100, 0}, {"0|1 neither", -173, -100, 1},
        {"1|2 neither", -100, -173, 1},         {"1|2 near vertical", -100, -174, 2},
        {"3|4 near vertical", 100, -174, 3},    {"3|4 neither", 100, -173, 4},
        {"4|5 neither", 173, -100, 4},          {"4|5 near horizontal", 174, -100, 5},
        {"6|7 near horizontal", 174, 100, 6},   {"6|7 neither", 173, 100, 7},
        {"7|8 neither", 100, 173, 7},           {"7|8 near vertical", 100, 174, 8},
        {"9|10 near vertical", -100, 174, 9},   {"9|10 neither", -100, 173, 10},
        {"10|11 neither", -173, 100, 10},       {"10|11 near horizontal", -174, 100, 11},
        // The axes belong to the quadrant with dx >= 0 / dy >= 0.
        {"nine o'clock", -400, 0, 11},          {"twelve o'clock", 0, -400, 3},
        {"three o'clock", 400, 0, 6},           {"six o'clock", 0, 400, 8},
        {"just above nine o'clock", -400, -1, 0}, {"just left of twelve", -1, -400, 2},
        {"centre", 0, 0, 7},
        // Offsets are rounded to whole units before the test.
        {"rounds to -174", -173.6, -100, 0},    {"rounds to -173", -173.4, -100, 1},
        {"dy -0.4 rounds to 0", -400, -0.4, 11},
    };
    for (const Row& r : rows)
        QTest::newRow(r.name) << r.dx << r.dy << r.sector;
}

void TestDial::sector()
{
    QFETCH(double, dx);
    QFETCH(double, dy);
    QTEST(DialSectorAt(DialCentreX + dx, DialCentreY + dy), "expected");
}

void TestDial::stepCount_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("expected");
    QTest::newRow("11 -> 0 up") << 11 << 0 << 1;
    QTest::newRow("0 -> 11 down") << 0 << 11 << -1;
    QTest::newRow("jump of six up") << 0 << 6 << 6;
    QTest::newRow("jump of six down counts up") << 6 << 0 << 6;
    QTest::newRow("five up") << 2 << 7 << 5;
    QTest::newRow("five down") << 7 << 2 << -5;
    QTest::newRow("seven up is five down") << 0 << 7 << -5;
    QTest::newRow("seven down is five up") << 8 << 1 << 5;
    QTest::newRow("across nine o'clock down") << 1 << 10 << -3;
    QTest::newRow("across nine o'clock up") << 10 << 1 << 3;
    QTest::newRow("one up") << 4 << 5 << 1;
}

void TestDial::stepCount()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QTEST(DialStepCount(from, to), "expected");
}

void TestDial::turnedText_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("steps");
    QTest::addColumn<SupplyLimits>("lim");
    QTest::addColumn<QString>("expected");

    const SupplyLimits full{16, 5, 16, 5};
    QTest::newRow("V one up") << 0 << "1.0V" << 1 << full << "1.1V";
    QTest::newRow("V six up") << 0 << "1.0V" << 6 << full << "1.6V";
    QTest::newRow("V one down") << 0 << "1.0V" << -1 << full << "0.9V";
    QTest::newRow("V 0.1 down three") << 0 << "0.1V" << -3 << full << "0.0V";
    QTest::newRow("V 0.1 down one") << 0 << "0.1V" << -1 << full << "0.0V";
    QTest::newRow("V past UVL") << 0 << "11.9V" << 2 << SupplyLimits{16, 5, 12, 5} << "12.0V";
    QTest::newRow("V past rating below UVL") << 0 << "15.9V" << 5 << SupplyLimits{16, 5, 20, 5} << "16.0V";
    QTest::newRow("V at limit stays") << 0 << "16.0V" << 1 << full << "16.0V";
    QTest::newRow("V text not a number") << 0 << "abc" << 1 << full << "0.1V";
    QTest::newRow("A one up") << 1 << "2.15A" << 1 << full << "2.25A";
    QTest::newRow("A past UCL") << 1 << "2.15A" << 1 << SupplyLimits{36, 2.2f, 36, 2.2f} << "2.20A";
    QTest::newRow("A past UCL by many") << 1 << "1.00A" << 6 << SupplyLimits{16, 5, 16, 1.25f} << "1.25A";
    QTest::newRow("A below zero") << 1 << "0.05A" << -1 << full << "0.00A";
}

void TestDial::turnedText()
{
    QFETCH(int, mode);
    QFETCH(QString, box);
    QFETCH(int, steps);
    QFETCH(SupplyLimits, lim);
    QTEST(DialTurnedText(mode, box, steps, lim), "expected");
}

void TestDial::drawList()
{
    const QPointF centre(800, 800);
    const QColor fg; // the picture's foreground colour
    using P = DialPrimitive;
    const QList<P> home = {
        {P::Circle, centre, 750, {}, {}, 2, QColor(64, 64, 64)},
        {P::Circle, centre, 720, {}, {}, 2, QColor(128, 128, 128)},
        {P::Circle, centre, 690, {}, {}, 2, QColor(224, 224, 224)},
        {P::Circle, QPointF(360, 800), 90, {}, {}, 2, QColor(128, 128, 128)},
        {P::Circle, QPointF(360, 800), 100, {}, {}, 1, fg},
        {P::Line, {}, 0, centre, QPointF(460, 800), 1, fg},
    };
    QCOMPARE(DrawDialPrimitives(DialKnobHome), home);

    // Knob at twelve o'clock: the line ends on the knob's rim nearest the centre.
    const QList<P> top = DrawDialPrimitives(QPointF(800, 360));
    QCOMPARE(top[3].centre, QPointF(800, 360));
    QCOMPARE(top[5].from, centre);
    QCOMPARE(top[5].to, QPointF(800, 460));
}

void TestDial::stateOutsideFaceAndCentre()
{
    DialState st;
    QCOMPARE(st.knob(), QPointF(360, 800));
    QVERIFY(st.press(360, 899)); // within the knob's radius
    QCOMPARE(st.sector(), 11);

    // Into sector 0 on the orbit: one step, knob follows.
    QCOMPARE(st.move(sectorMiddle(0, 440).x(), sectorMiddle(0, 440).y()).steps, 1);
    const QPointF knobInZero = st.knob();
    QVERIFY(std::abs(std::hypot(knobInZero.x() - 800, knobInZero.y() - 800) - 440) < 1e-9);

    // Out of the face (on its edge counts as outside): nothing changes, even
    // in another sector.
    const QPointF edge(800, 800 - 750);
    const DialState::Move out = st.move(edge.x(), edge.y());
    QVERIFY(!out.inside);
    QCOMPARE(out.steps, 0);
    QCOMPARE(st.knob(), knobInZero);
    QCOMPARE(st.sector(), 0);
    QVERIFY(st.dragging());

    // Back inside in sector 3: compared with sector 0, the last seen inside.
    const QPointF back = sectorMiddle(3, 600);
    QCOMPARE(st.move(back.x(), back.y()).steps, 3);

    // On the centre the knob stays put; the centre itself is in sector 7.
    const QPointF before = st.knob();
    const DialState::Move centre = st.move(800, 800);
    QVERIFY(centre.inside);
    QCOMPARE(centre.steps, 4);
    QCOMPARE(st.knob(), before);

    st.release();
    QVERIFY(!st.dragging());
    QCOMPARE(st.move(back.x(), back.y()).steps, 0);
}

void TestDial::fullTurnOnWidget_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("square") << QSize(160, 160);
    QTest::newRow("wide, dial centred") << QSize(400, 200);
    QTest::newRow("tall, dial centred") << QSize(150, 300);
}

void TestDial::fullTurnOnWidget()
{
    QFETCH(QSize, size);
    DialFixture f(size);
    QSignalSpy turned(f.dial, &SetpointDial::setpointTurned);

    f.press(DialKnobHome);
    QVERIFY(f.dial->state().dragging());
    // One full turn clockwise, one sector at a time, back to nine o'clock.
    for (int s = 0; s < 12; ++s)
        f.moveTo(sectorMiddle(s, 440));
    f.moveTo(DialKnobHome + QPointF(0, 20));
    f.release(DialKnobHome);

    QCOMPARE(turned.size(), 12);
    QCOMPARE(turned.first().at(0).toInt(), 0);
    QCOMPARE(turned.first().at(1).toString(), QString("1.1V"));
    QCOMPARE(f.console.box[0], QString("2.2V"));
    QCOMPARE(f.console.box[1], QString("0.50A"));
    QVERIFY(!f.dial->state().dragging());

    // And back anticlockwise, crossing nine o'clock downwards first.
    f.press(f.dial->state().knob());
    for (int s = 11; s >= 0; --s)
        f.moveTo(sectorMiddle(s, 300));
    f.moveTo(sectorMiddle(11, 300));
    f.release(sectorMiddle(11, 300));
    QCOMPARE(f.console.box[0], QString("1.0V"));
}

void TestDial::pressAwayFromKnobChangesNothing()
{
    DialFixture f(QSize(200, 200));
    QSignalSpy turned(f.dial, &SetpointDial::setpointTurned);
    f.press(sectorMiddle(5, 440)); // on the face, opposite the knob
    QVERIFY(!f.dial->state().dragging());
    for (int s = 5; s < 12; ++s)
        f.moveTo(sectorMiddle(s, 440));
    f.moveTo(DialKnobHome);
    f.release(DialKnobHome);
    QCOMPARE(turned.size(), 0);
    QCOMPARE(f.dial->state().knob(), DialKnobHome);
    QCOMPARE(f.console.box[0], QString("1.0V"));
}

void TestDial::releaseLetsGo()
{
    DialFixture f(QSize(160, 160));
    QSignalSpy turned(f.dial, &SetpointDial::setpointTurned);
    QSignalSpy released(f.dial, &SetpointDial::knobReleased);
    f.press(DialKnobHome);
    f.moveTo(sectorMiddle(0, 440));
    f.release(sectorMiddle(0, 440));
    QCOMPARE(released.size(), 1);
    QCOMPARE(turned.size(), 1);
    // Moving (with the mouse tracked) after the release turns nothing.
    f.dial->setMouseTracking(true);
    f.moveTo(sectorMiddle(3, 440));
    QCOMPARE(turned.size(), 1);
    QCOMPARE(f.console.box[0], QString("1.1V"));
}

void TestDial::currentModeOnWidget()
{
    DialFixture f(QSize(160, 160));
    f.console.mode = 1;
    f.console.box[1] = QStringLiteral("2.00A");
    f.console.limits = SupplyLimits{16, 5, 16, 2.25f};
    f.press(DialKnobHome);
    f.moveTo(sectorMiddle(0, 440));
    QCOMPARE(f.console.box[1], QString("2.10A"));
    f.moveTo(sectorMiddle(2, 440)); // two sectors at once
    QCOMPARE(f.console.box[1], QString("2.25A"));
    QCOMPARE(f.console.box[0], QString("1.0V"));
    f.release(sectorMiddle(2, 440));
}

void TestDial::rendersAnInstrument()
{
    DialFixture f(QSize(200, 200));
    const QImage img = f.dial->grab().toImage();
    const qreal dpr = img.devicePixelRatio();
    auto at = [&](QPointF dialPoint) {
        const QPointF px = f.dial->toPixel(dialPoint) * dpr;
        return QColor(img.pixel(px.toPoint()));
    };
    // A light face, a dark bezel, and a knob that differs from the face.
    QVERIFY(at(sectorMiddle(4, 400)).lightness() > 180);
    QVERIFY(at(sectorMiddle(4, 740)).lightness() < 110);
    QVERIFY(std::abs(at(DialKnobHome + QPointF(0, 60)).lightness() - at(sectorMiddle(4, 400)).lightness()) > 30);

    // Pictures for looking at the dial; not part of the check.
    const QByteArray dir = qgetenv("KRN_SHOT_DIR");
    if (!dir.isEmpty()) {
        f.press(DialKnobHome);
        f.moveTo(sectorMiddle(2, 440));
        f.release(sectorMiddle(2, 440));
        f.dial->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/dial_x%1.png").arg(dpr));
        f.dial->setEnabled(false);
        f.dial->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/dial_disabled_x%1.png").arg(dpr));
    }
}

QTEST_MAIN(TestDial)
#include "test_dial.moc"
