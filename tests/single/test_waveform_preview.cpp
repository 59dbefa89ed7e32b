// The waveform model and its preview without a window: RecomputeWaveform's
// points for each pair, the transit cap, the preview scale, the mapping
// between pixels and user units, picking and dropping points, and the
// picture drawn into an image.
#include <QImage>
#include <QMap>
#include <QPainter>
#include <QTest>

#include "single/waveform/waveform_drawing.h"
#include "single/session/waveform_model.h"
#include "single/waveform/waveform_preview.h"

using Points = QList<QPointF>;
Q_DECLARE_METATYPE(std::optional<PreviewScale>)

namespace {

// A 5 V / 10 s, B 12 V / 8 s, C 3.3 V / 6 s; transits A-B 2, B-A 3, A-C 4,
// C-A 1, B-C 20, C-B 5.
WaveformTables sampleTables()
{
    WaveformTables t = WaveformTables::withTitles();
    const float volts[3] = {5.0f, 12.0f, 3.3f};
    const int dwell[3] = {10, 8, 6};
    const int transit[6] = {2, 3, 4, 1, 20, 5};
    t.fill(volts, dwell, transit);
    return t;
}

Points pointsOf(const WaveformModel& m)
{
    Points p;
    for (const WavePoint& w : m.points)
        p << QPointF(w.time, w.volts);
    return p;
}

// Whether a pixel within one of `at` has the colour (lines fall on whole
// pixels either side of their exact place).
bool colourNear(const QImage& image, QPoint at, const QColor& colour)
{
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            if (image.pixelColor(at + QPoint(dx, dy)) == colour)
                return true;
    return false;
}

QString writesText(const QList<CellWrite>& writes)
{
    QStringList s;
    for (const CellWrite& w : writes)
        s << QStringLiteral("%1:%2=%3").arg(w.grid).arg(w.index).arg(w.text);
    return s.join(QLatin1Char(' '));
}

} // namespace

class TestWaveformPreview : public QObject {
    Q_OBJECT
private slots:
    void pointsPerPair_data();
    void pointsPerPair();
    void wholeVoltsHalfToEven();
    void noPairChosen();
    void scale_data();
    void scale();
    void mappingRoundTrip();
    void pickPoint_data();
    void pickPoint();
    void dropPlaces();
    void drops_data();
    void drops();
    void editorStates();
    void drawnPicture();
    void cachedGridDrawsTheSame_data();
    void cachedGridDrawsTheSame();
    void timeLabelsOncePerTime_data();
    void timeLabelsOncePerTime();
    void textsKeepApart_data();
    void textsKeepApart();
};

void TestWaveformPreview::pointsPerPair_data()
{
    QTest::addColumn<QString>("pair");
    QTest::addColumn<int>("period");
    QTest::addColumn<Points>("points");
    QTest::newRow("A-B") << "A-B" << 18 << Points{{0, 5}, {2, 12}, {8, 12}, {11, 5}, {18, 5}};
    QTest::newRow("A-C") << "A-C" << 16 << Points{{0, 5}, {4, 3}, {6, 3}, {7, 5}, {16, 5}};
    QTest::newRow("B-A") << "B-A" << 18 << Points{{0, 12}, {3, 5}, {10, 5}, {12, 12}, {18, 12}};
    // B-C's transit of 20 s is capped by C's dwell of 6 s.
    QTest::newRow("B-C capped out") << "B-C" << 14 << Points{{0, 12}, {6, 3}, {6, 3}, {11, 12}, {14, 12}};
    QTest::newRow("C-A") << "C-A" << 16 << Points{{0, 3}, {1, 5}, {10, 5}, {14, 3}, {16, 3}};
    // The way back from B (20 s) is capped by C's dwell of 6 s.
    QTest::newRow("C-B capped back") << "C-B" << 14 << Points{{0, 3}, {5, 12}, {8, 12}, {14, 3}, {14, 3}};
}

void TestWaveformPreview::pointsPerPair()
{
    QFETCH(QString, pair);
    QFETCH(int, period);
    QFETCH(Points, points);
    const WaveformModel m = RecomputeWaveform(sampleTables(), pair);
    QCOMPARE(m.first, pair.left(1));
    QCOMPARE(m.second, pair.right(1));
    QCOMPARE(m.period, period);
    QCOMPARE(m.period, m.dwellFirst + m.dwellSecond);
    QVERIFY(m.transitOut <= m.dwellSecond);
    QVERIFY(m.transitBack <= m.dwellFirst);
    QCOMPARE(pointsOf(m), points);
}

void TestWaveformPreview::wholeVoltsHalfToEven()
{
    WaveformTables t = sampleTables();
    t.presets[PresetVoltageCell(0)] = QStringLiteral("12.5");
    t.presets[PresetVoltageCell(1)] = QStringLiteral("13,5");
    const WaveformModel m = RecomputeWaveform(t, QStringLiteral("A-B"));
    QCOMPARE(m.voltFirst, 12);
    QCOMPARE(m.voltSecond, 14);
}

void TestWaveformPreview::noPairChosen()
{
    const WaveformModel m = RecomputeWaveform(sampleTables(), QString());
    QCOMPARE(m.period, 0);
    QCOMPARE(pointsOf(m), Points(5, QPointF(0, 0)));
    QVERIFY(!ScalePreview(m.period, 16, false));
}

void TestWaveformPreview::scale_data()
{
    QTest::addColumn<int>("period");
    QTest::addColumn<float>("uvl");
    QTest::addColumn<bool>("chosen");
    QTest::addColumn<std::optional<PreviewScale>>("expected");
    using S = std::optional<PreviewScale>;
    QTest::newRow("typical") << 18 << 16.f << true << S(PreviewScale{-2, 20, 19, -3});
    QTest::newRow("period 0 keeps the scale") << 0 << 16.f << true << S();
    QTest::newRow("no pair") << 18 << 16.f << false << S();
    QTest::newRow("short period edges") << 4 << 16.f << true << S(PreviewScale{-1, 5, 19, -3});
    QTest::newRow("halves to even") << 20 << 30.f << true << S(PreviewScale{-2, 22, 35, -6});
    QTest::newRow("uvl 0 keeps a height") << 18 << 0.f << true << S(PreviewScale{-2, 20, 1, 0});
    QTest::newRow("uvl 0.4 keeps a height") << 18 << 0.4f << true << S(PreviewScale{-2, 20, 1, 0});
}

void TestWaveformPreview::scale()
{
    QFETCH(int, period);
    QFETCH(float, uvl);
    QFETCH(bool, chosen);
    QFETCH(std::optional<PreviewScale>, expected);
    const auto s = ScalePreview(period, uvl, chosen);
    QCOMPARE(bool(s), bool(expected));
    if (!s)
        return;
    QCOMPARE(s->left, expected->left);
    QCOMPARE(s->right, expected->right);
    QCOMPARE(s->top, expected->top);
    QCOMPARE(s->bottom, expected->bottom);
    QVERIFY(s->top > s->bottom);
    QVERIFY(s->right > period);
    QVERIFY(s->left <= -1);
}

void TestWaveformPreview::mappingRoundTrip()
{
    const PreviewMapping map(PreviewScale{-2, 20, 19, -3}, QSizeF(880, 300));
    QCOMPARE(map.toPixel(-2, 19), QPointF(0, 0));
    QCOMPARE(map.toPixel(20, -3), QPointF(880, 300));
    QCOMPARE(map.toPixel(0, 0), QPointF(80, 19 * 300.0 / 22));
    for (const QPointF user : {QPointF(0, 0), QPointF(8, 12), QPointF(17.5, 2.25)}) {
        const QPointF back = map.toUser(map.toPixel(user.x(), user.y()));
        QVERIFY(qAbs(back.x() - user.x()) < 1e-9 && qAbs(back.y() - user.y()) < 1e-9);
    }
    // A scale from a UVL of 0 still maps to finite pixels and back.
    const auto flat = ScalePreview(18, 0, true);
    const PreviewMapping zero(*flat, QSizeF(800, 300));
    const QPointF px = zero.toPixel(5, 0);
    QVERIFY(qIsFinite(px.x()) && qIsFinite(px.y()));
    QVERIFY(qIsFinite(zero.toUser(QPointF(400, 150)).y()));
}

void TestWaveformPreview::pickPoint_data()
{
    QTest::addColumn<QString>("pair");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<int>("point");
    // A-B: P0 0, P1 2, P2 8, P3 11, P4 18.
    QTest::newRow("near P0") << "A-B" << 0.9 << 5.0 << 0;
    QTest::newRow("tie P0/P1: later wins") << "A-B" << 1.0 << 5.0 << 1;
    QTest::newRow("tie P1/P2: later wins") << "A-B" << 5.0 << 12.0 << 2;
    QTest::newRow("tie P2/P3: later wins") << "A-B" << 9.5 << 0.0 << 3;
    QTest::newRow("near P4") << "A-B" << 17.0 << 5.0 << 4;
    QTest::newRow("beyond the end") << "A-B" << 30.0 << 5.0 << 4;
    // B-C: P1 and P2 both at 6 s (capped transit): nearer in volts; and
    // C-B: P3 and P4 both at 14 s.
    QTest::newRow("same time, upper") << "B-C" << 6.2 << 11.0 << 2;
    QTest::newRow("C-B same time, both at 3 V") << "C-B" << 14.0 << 3.0 << 4;
}

void TestWaveformPreview::pickPoint()
{
    QFETCH(QString, pair);
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(int, point);
    QCOMPARE(PickPoint(RecomputeWaveform(sampleTables(), pair), x, y), point);
}

void TestWaveformPreview::dropPlaces()
{
    WaveformTables t = sampleTables();
    t.presets[PresetDwellCell(1)] = QStringLiteral("8");
    const WaveformModel m = RecomputeWaveform(t, QStringLiteral("A-B")); // dwell B 8, period 18
    QVERIFY(DropAllowed(m, 0, -3));
    QVERIFY(DropAllowed(m, 1, 8));
    QVERIFY(!DropAllowed(m, 1, 9));
    QVERIFY(DropAllowed(m, 2, 1));
    QVERIFY(!DropAllowed(m, 2, 0));
    QVERIFY(DropAllowed(m, 2, 17));
    QVERIFY(!DropAllowed(m, 2, 18));
    QVERIFY(DropAllowed(m, 3, 8));
    QVERIFY(!DropAllowed(m, 3, 7));
    QVERIFY(DropAllowed(m, 3, 18));
    QVERIFY(!DropAllowed(m, 3, 19));
    QVERIFY(DropAllowed(m, 4, 9));
    QVERIFY(!DropAllowed(m, 4, 8));
    // The transit limit of 20 s bounds P1 and P3 on a long dwell.
    t.presets[PresetDwellCell(0)] = QStringLiteral("40");
    t.presets[PresetDwellCell(1)] = QStringLiteral("40");
    const WaveformModel longer = RecomputeWaveform(t, QStringLiteral("A-B"));
    QVERIFY(DropAllowed(longer, 1, 20));
    QVERIFY(!DropAllowed(longer, 1, 21));
    QVERIFY(DropAllowed(longer, 3, 60));
    QVERIFY(!DropAllowed(longer, 3, 61));

    QVERIFY(InPlotBounds(m, 16, -0.5, -0.5));
    QVERIFY(InPlotBounds(m, 16, 18.5, 16.5));
    QVERIFY(!InPlotBounds(m, 16, -0.6, 0));
    QVERIFY(!InPlotBounds(m, 16, 18.6, 0));
    QVERIFY(!InPlotBounds(m, 16, 5, 16.6));
    QVERIFY(!InPlotBounds(m, 16, 5, -0.6));
    QCOMPARE(PointLabel(m, 1), QStringLiteral("A-B"));
    QCOMPARE(PointLabel(m, 3), QStringLiteral("B-A"));
    QCOMPARE(PointLabel(m, 2), QStringLiteral("B"));
    QCOMPARE(PointLabel(m, 4), QStringLiteral("A"));
    QCOMPARE(PreviewReadout(QStringLiteral("B"), 6.4, 11.5), QStringLiteral("B (6,12)"));
    QCOMPARE(PreviewReadout(QString(), 2.5, 3.5), QStringLiteral(" (2,4)"));
}

void TestWaveformPreview::drops_data()
{
    QTest::addColumn<int>("point");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<QString>("writes");
    // A-B on the sample: A is cell 5/9, B cell 6/10; A-B is transit cell 6,
    // B-A transit cell 7. Only the changed values are written.
    QTest::newRow("P0") << 0 << 0 << 7 << "0:5=7";
    QTest::newRow("P1") << 1 << 3 << 10 << "1:6=3 0:6=10";
    QTest::newRow("P2") << 2 << 6 << 12 << "1:7=5 0:9=12 0:10=6 0:6=12";
    QTest::newRow("P2 past the way back") << 2 << 17 << 12 << "1:7=0 0:9=1 0:10=17 0:6=12";
    QTest::newRow("P3") << 3 << 12 << 4 << "1:7=4 0:5=4";
    QTest::newRow("P4") << 4 << 15 << 5 << "0:9=7 0:5=5";
    QTest::newRow("P0 above the rating") << 0 << 0 << 20 << "0:5=16";
    QTest::newRow("P1 below zero") << 1 << 0 << -1 << "1:6=0 0:6=0";
}

void TestWaveformPreview::drops()
{
    QFETCH(int, point);
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(QString, writes);
    WaveformTables t = sampleTables();
    t.presets[PresetVoltageCell(1)] = QStringLiteral("12.4"); // never rounded by a drop elsewhere
    const WaveformModel m = RecomputeWaveform(t, QStringLiteral("A-B"));
    QCOMPARE(writesText(ApplyDrop(t, m, point, x, y, 16)), writes);
}

void TestWaveformPreview::editorStates()
{
    const WaveformTables t = sampleTables();
    const WaveformModel m = RecomputeWaveform(t, QStringLiteral("A-B"));
    PreviewEditor e;
    e.mouseMove(m, 16, 7.8, 11.6); // near P2
    QCOMPARE(e.point(), 2);
    QVERIFY(e.dropOk());
    QVERIFY(e.readoutShown());
    QCOMPARE(e.readout(), QStringLiteral(" (8,12)"));
    QVERIFY(e.mouseUp(true, t, m, 16, 7.8, 11.6).isEmpty());
    QVERIFY(e.armed());

    e.mouseMove(m, 16, 18.2, 12); // P2 may not go to the period's end
    QVERIFY(!e.dropOk());
    QCOMPARE(e.readout(), QStringLiteral("B (18,12)"));
    QVERIFY(e.mouseUp(true, t, m, 16, 18.2, 12).isEmpty());
    QVERIFY(e.armed());

    e.mouseMove(m, 16, 30, 12); // outside the plot: no readout
    QVERIFY(!e.dropOk());
    QVERIFY(!e.readoutShown());

    e.mouseMove(m, 16, 6.2, 9.8);
    QVERIFY(e.dropOk());
    QCOMPARE(writesText(e.mouseUp(true, t, m, 16, 6.2, 9.8)), QStringLiteral("1:7=5 0:9=12 0:10=6 0:6=10"));
    QVERIFY(!e.armed());

    // A right click cancels an armed point; the next left click arms again.
    e.mouseMove(m, 16, 0.2, 5);
    e.mouseUp(true, t, m, 16, 0.2, 5);
    QVERIFY(e.armed());
    QVERIFY(e.mouseUp(false, t, m, 16, 0.2, 5).isEmpty());
    QVERIFY(!e.armed());
}

void TestWaveformPreview::drawnPicture()
{
    PreviewPicture pic;
    pic.connected = true;
    pic.model = RecomputeWaveform(sampleTables(), QStringLiteral("A-B"));
    pic.uvl = 16;
    pic.scale = ScalePreview(pic.model.period, pic.uvl, true);
    PreviewColours colours;
    colours.fore = Qt::red;
    const QSize size(800, 300);
    QImage image(size, QImage::Format_RGB32);
    {
        QPainter p(&image);
        DrawPreview(p, size, pic, colours);
    }
    const PreviewMapping map(*pic.scale, QSizeF(size));
    // The plateau of B (P1 to P2 at 12 V) is drawn in the fore colour, the
    // grid in grey, and the space above the frame is background.
    const QPoint plateau = map.toPixel(5, 12).toPoint();
    QVERIFY(colourNear(image, plateau, Qt::red));
    QVERIFY(colourNear(image, map.toPixel(3, 14.5).toPoint(), QColor(128, 128, 128)));
    QVERIFY(!colourNear(image, map.toPixel(3.5, 14.5).toPoint(), QColor(128, 128, 128)));
    QCOMPARE(image.pixelColor(map.toPixel(9, 18.5).toPoint()), QColor(Qt::white));

    // Disconnected: the picture is blank.
    pic.connected = false;
    {
        QPainter p(&image);
        DrawPreview(p, size, pic, colours);
    }
    QVERIFY(!colourNear(image, plateau, Qt::red));
}

// The grid kept between redraws gives the very pixels of a grid drawn anew,
// and follows a new period, voltage range and size (one cache throughout).
void TestWaveformPreview::cachedGridDrawsTheSame_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::newRow("100 %") << qreal(1);
    QTest::newRow("200 %") << qreal(2);
}

void TestWaveformPreview::cachedGridDrawsTheSame()
{
    QFETCH(qreal, ratio);
    PreviewGridCache cache;
    const struct {
        int dwell;
        float uvl;
        QSize size;
    } cases[] = {{5, 16, {800, 300}}, {300, 16, {800, 300}}, {300, 27, {800, 300}}, {300, 27, {640, 260}}, {5, 16, {800, 300}}};
    for (const auto& c : cases) {
        WaveformTables tables = sampleTables();
        tables.presets[PresetDwellCell(0)] = QString::number(c.dwell);
        tables.presets[PresetDwellCell(1)] = QString::number(c.dwell);
        PreviewPicture pic;
        pic.connected = true;
        pic.model = RecomputeWaveform(tables, QStringLiteral("A-B"));
        pic.uvl = c.uvl;
        pic.scale = ScalePreview(pic.model.period, pic.uvl, true);
        pic.readout = QStringLiteral("B (6,12)");
        pic.readoutAt = QPointF(6, 12);
        QImage direct((QSizeF(c.size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        direct.setDevicePixelRatio(ratio);
        QImage cached = direct;
        cached.detach();
        {
            QPainter p(&direct);
            DrawPreview(p, c.size, pic, PreviewColours{});
        }
        {
            QPainter p(&cached);
            DrawPreview(p, c.size, pic, PreviewColours{}, &cache);
        }
        QVERIFY2(cached == direct, qPrintable(QStringLiteral("period %1, %2 V, %3 x %4")
                                                  .arg(pic.model.period).arg(c.uvl).arg(c.size.width())
                                                  .arg(c.size.height())));
    }
}

void TestWaveformPreview::timeLabelsOncePerTime_data()
{
    QTest::addColumn<int>("transitOut");
    QTest::addColumn<int>("transitBack");
    QTest::addColumn<QStringList>("labels");
    // A-B: B's dwell 8, A's dwell 10.
    QTest::newRow("both ramps") << 2 << 3 << QStringList{"0S", "2S", "8S", "11S", "18S"};
    QTest::newRow("zero transit out") << 0 << 3 << QStringList{"0S", "8S", "11S", "18S"};
    QTest::newRow("zero transit back") << 2 << 0 << QStringList{"0S", "2S", "8S", "18S"};
}

void TestWaveformPreview::timeLabelsOncePerTime()
{
    QFETCH(int, transitOut);
    QFETCH(int, transitBack);
    QFETCH(QStringList, labels);
    WaveformTables t = sampleTables();
    t.transits[TransitTimeCell(0)] = QString::number(transitOut);
    t.transits[TransitTimeCell(1)] = QString::number(transitBack);
    QStringList drawn;
    QList<double> times;
    for (const TimeLabel& label : TimeLabels(RecomputeWaveform(t, QStringLiteral("A-B")))) {
        drawn << label.text;
        times << label.time;
    }
    QCOMPARE(drawn, labels);
    QCOMPARE(times.first(), 0.0);
}

void TestWaveformPreview::textsKeepApart_data()
{
    // A-B over the sample tables with A's and B's volts and the return
    // transit changed, at a UVL of 16 V.
    QTest::addColumn<QString>("voltA");
    QTest::addColumn<QString>("voltB");
    QTest::addColumn<QString>("transitBack");
    QTest::addColumn<QSize>("size");
    QTest::newRow("apart") << "5" << "12" << "3" << QSize(800, 300);
    QTest::newRow("B at the UVL") << "5" << "16" << "3" << QSize(800, 300);
    QTest::newRow("A at 0 V") << "0" << "12" << "3" << QSize(800, 300);
    QTest::newRow("A at 0 V, no return ramp") << "0" << "12" << "0" << QSize(800, 300);
    QTest::newRow("B at 0 V") << "12" << "0" << "3" << QSize(800, 300);
    QTest::newRow("A equals B") << "7" << "7" << "3" << QSize(800, 300);
    QTest::newRow("neighbouring volts, smaller") << "15" << "16" << "3" << QSize(640, 200);
}

void TestWaveformPreview::textsKeepApart()
{
    // No text of the picture covers another, none is shown twice, every
    // one lies on the picture, and each preset keeps its letters and its
    // pair name.
    QFETCH(QString, voltA);
    QFETCH(QString, voltB);
    QFETCH(QString, transitBack);
    QFETCH(QSize, size);
    WaveformTables t = sampleTables();
    t.presets[PresetVoltageCell(0)] = voltA;
    t.presets[PresetVoltageCell(1)] = voltB;
    t.transits[TransitTimeCell(1)] = transitBack;
    const WaveformModel model = RecomputeWaveform(t, QStringLiteral("A-B"));
    const float uvl = 16;
    const PreviewMapping map(*ScalePreview(model.period, uvl, true), QSizeF(size));
    QFont font;
    font.setPixelSize(13);
    const QList<PreviewText> texts = PreviewTexts(map, model, uvl, font);
    QMap<PreviewText::Role, int> roles;
    QStringList levels;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const PreviewText& a = texts[i];
        ++roles[a.role];
        if (a.role == PreviewText::Level)
            levels << a.text;
        QVERIFY2(QRectF(QPointF(0, 0), QSizeF(size)).contains(a.box), qPrintable(a.text));
        for (qsizetype j = i + 1; j < texts.size(); ++j)
            QVERIFY2(!a.box.intersects(texts[j].box), qPrintable(a.text + QStringLiteral(" over ") + texts[j].text));
    }
    QCOMPARE(levels.removeDuplicates(), 0);
    QVERIFY(levels.contains(voltA + QLatin1Char('V')));
    QVERIFY(levels.contains(voltB + QLatin1Char('V')));
    QCOMPARE(roles[PreviewText::FirstLetter], 2);
    QCOMPARE(roles[PreviewText::SecondLetter], 1);
    QCOMPARE(roles[PreviewText::PairName], 2);
    QVERIFY(roles[PreviewText::Time] >= 3);

    // The picture draws these texts: the top of B's letter is ink.
    QImage image(size, QImage::Format_RGB32);
    {
        QPainter p(&image);
        p.setFont(font);
        PreviewPicture pic;
        pic.connected = true;
        pic.model = model;
        pic.uvl = uvl;
        pic.scale = ScalePreview(model.period, uvl, true);
        DrawPreview(p, size, pic, PreviewColours{});
    }
    const auto letter = std::find_if(texts.begin(), texts.end(),
                                     [](const PreviewText& x) { return x.role == PreviewText::SecondLetter; });
    bool ink = false;
    for (int x = int(letter->box.left()); x < int(letter->box.right()); ++x)
        for (int y = int(letter->box.top()); y < int(letter->box.bottom()); ++y)
            ink = ink || image.pixelColor(x, y) == QColor(Qt::black);
    QVERIFY(ink);
}

QTEST_MAIN(TestWaveformPreview)
#include "test_waveform_preview.moc"
