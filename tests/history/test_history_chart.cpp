// The history chart: a one-reading spike in a week stays visible at full
// zoom-out, the rows read stay a few per column at every zoom, event marks
// sit at their times with their detail on hover, link gaps are shaded, and
// the mouse and keys navigate (zoom about the mouse, pan, rubber band,
// back/forward, Fit, Home/End).
#include <QComboBox>
#include <QDateTimeEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QtTest>

#include <array>
#include <cmath>

#include "history/history_chart_view.h"
#include "history/historyfrm.h"
#include "history_fixture.h"

namespace {

constexpr qint64 kSecond = 1000;
constexpr qint64 kMinute = 60 * kSecond;
constexpr qint64 kHour = 60 * kMinute;
constexpr qint64 kDay = 24 * kHour;

qint64 weekStart()
{
    return BerlinMs(2026, 11, 2, 0, 0, 0);
}
qint64 spikeAt()
{
    return weekStart() + 3 * kDay + 7 * kHour + 13 * kMinute + 20 * kSecond;
}
qint64 hourStart()
{
    return weekStart() + 8 * kDay + 9 * kHour;
}

// The x a time is drawn at, from the plot's edges alone.
double expectedX(qint64 t, const TimeSpan& view, const QRectF& plot)
{
    return plot.left() + double(t - view.from) / double(view.length()) * plot.width();
}

// The window shown on the offscreen screen, on the supply and range given.
bool showWindow(HistoryFrm& window, const QString& supply, TimeSpan range)
{
    window.resize(1300, 650);
    window.show();
    window.model().setShownSupplies({supply});
    window.model().applyRange(range);
    return QTest::qWaitForWindowExposed(&window) && SettleHistory(window);
}

// CIE L*a*b* of an sRGB colour (D65): distances there follow the eye.
std::array<double, 3> Lab(const QColor& c)
{
    auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    const double r = linear(c.redF()), g = linear(c.greenF()), b = linear(c.blueF());
    const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
    auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116; };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

QString SlotName(int i)
{
    return QStringLiteral("slot-%1").arg(i, 2, 10, QLatin1Char('0'));
}

} // namespace

class TestHistoryChart : public QObject {
    Q_OBJECT
    HistoryRecording rec;

private slots:
    void initTestCase()
    {
        UseBerlinTime();
        // A week of one reading every 10 s at 1 A, but 5 A once.
        rec.readings(QStringLiteral("slot-00"), weekStart(), weekStart() + 7 * kDay, 10 * kSecond,
                     [](qint64 t, qint64& mv, qint64& ma) {
                         mv = 12000;
                         ma = t == spikeAt() ? 5000 : 1000;
                         return true;
                     });
        // An hour a day later with one event of each kind and a link gap.
        rec.constant(QStringLiteral("slot-01"), hourStart(), hourStart() + kHour, kSecond, 5000, 500);
        rec.event(QStringLiteral("slot-01"), hourStart() + 10 * kMinute, QStringLiteral("output"), QStringLiteral("on=1"));
        rec.event(QStringLiteral("slot-01"), hourStart() + 20 * kMinute, QStringLiteral("setpoint"),
                  QStringLiteral("volts=5 preset=0"));
        rec.event(QStringLiteral("slot-01"), hourStart() + 30 * kMinute, QStringLiteral("step"), QStringLiteral("row=3"));
        rec.event(QString(), hourStart() + 33 * kMinute, QStringLiteral("program_run"),
                  QStringLiteral("supplies=slot-01 hash=0123456789abcdef name=soak"));
        rec.event(QStringLiteral("slot-01"), hourStart() + 36 * kMinute, QStringLiteral("program_step"),
                  QStringLiteral("step=2 cycle=1"));
        rec.event(QStringLiteral("slot-01"), hourStart() + 40 * kMinute, QStringLiteral("alarm_raised"),
                  QStringLiteral("rule=overcurrent"));
        rec.event(QStringLiteral("slot-01"), hourStart() + 45 * kMinute, QStringLiteral("link_lost"));
        rec.event(QStringLiteral("slot-01"), hourStart() + 50 * kMinute, QStringLiteral("link_found"));
        QVERIFY(rec.finish());
    }

    void spikeStaysVisibleAtFullZoomOut()
    {
        HistoryFrm window(rec.dir.path());
        QVERIFY(showWindow(window, QStringLiteral("slot-00"), {weekStart(), weekStart() + 7 * kDay}));
        HistoryModel& model = window.model();
        model.setShown(Quantity::Volts, false);
        model.setShown(Quantity::Watts, false);
        HistoryChartView* chart = window.chart();
        const ChartLayout layout = chart->chartLayout();
        const QImage image = chart->grab().toImage();
        const QColor colour = model.supplyColour(QStringLiteral("slot-00"));
        // The highest pixel of the supply's line in the current pane.
        int topX = -1, topY = int(layout.plot.bottom());
        for (int x = int(layout.plot.left()); x < int(layout.plot.right()); ++x)
            for (int y = int(layout.plot.top()); y < topY; ++y)
                if (QColor(image.pixel(x, y)) == colour) {
                    topX = x;
                    topY = y;
                    break;
                }
        const double spikeX = expectedX(spikeAt(), model.view(), layout.plot);
        QVERIFY2(std::abs(topX - spikeX) <= 1.5, qPrintable(QStringLiteral("top at %1, spike at %2").arg(topX).arg(spikeX)));
        // 5 A against 1 A elsewhere: the spike reaches well above the rest.
        QVERIFY(topY < layout.plot.top() + layout.plot.height() * 0.3);
    }

    // Whatever the span, a few rows a column: the coarsest tier that fits.
    void rowsReadStayPerColumn_data()
    {
        QTest::addColumn<qint64>("length");
        QTest::newRow("1 hour: the readings") << kHour;
        QTest::newRow("12 hours: 1 min windows over several columns") << 12 * kHour;
        QTest::newRow("1 day") << kDay;
        QTest::newRow("7 days") << 7 * kDay;
        QTest::newRow("a year from the week's start: 6 h windows") << 365 * kDay;
    }
    void rowsReadStayPerColumn()
    {
        QFETCH(qint64, length);
        constexpr int columns = 1000;
        ChartEnvelope env;
        const TimeSpan span{weekStart(), weekStart() + length};
        QVERIFY(ReadEnvelope(rec.dir.path(), {QStringLiteral("slot-00")}, span, columns, env));
        QVERIFY2(env.rowsRead <= 10 * columns, qPrintable(QString::number(env.rowsRead)));
        qint64 readings = 0;
        for (const ColumnEnvelope& c : env.supplies.at(0).columns)
            readings += c.n;
        QCOMPARE(readings, std::min(length, 7 * kDay) / (10 * kSecond)); // every reading counted once
        // From the tiers, no column of a continuous recording is left empty.
        if (env.tierSeconds > 0)
            for (int c = 0; c < columns; ++c)
                if (ColumnStart(c + 1, span, columns) <= weekStart() + 7 * kDay)
                    QVERIFY(env.supplies.at(0).columns[size_t(c)].hasValues());
        if (length > 30 * kDay)
            QCOMPARE(env.tierSeconds, CoarseTierSeconds);
    }

    void marksSitAtTheirTimes_data()
    {
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("detail");
        const QString slot = QStringLiteral("slot-01: ");
        QTest::newRow("output") << 10 * kMinute << int(MarkKind::Output) << slot + "output on=1";
        QTest::newRow("setpoint") << 20 * kMinute << int(MarkKind::Setpoint) << slot + "setpoint volts=5 preset=0";
        QTest::newRow("step") << 30 * kMinute << int(MarkKind::Step) << slot + "step row=3";
        QTest::newRow("program run") << 33 * kMinute << int(MarkKind::Program)
                                     << "bench: program_run supplies=slot-01 hash=0123456789abcdef name=soak";
        QTest::newRow("program step") << 36 * kMinute << int(MarkKind::Program) << slot + "program_step step=2 cycle=1";
        QTest::newRow("alarm") << 40 * kMinute << int(MarkKind::Alarm) << slot + "alarm_raised rule=overcurrent";
        QTest::newRow("link lost") << 45 * kMinute << int(MarkKind::LinkLost) << slot + "link_lost";
    }
    void marksSitAtTheirTimes()
    {
        QFETCH(qint64, offset);
        QFETCH(int, kind);
        QFETCH(QString, detail);
        HistoryFrm window(rec.dir.path());
        QVERIFY(showWindow(window, QStringLiteral("slot-01"), {hourStart(), hourStart() + kHour}));
        HistoryChartView* chart = window.chart();
        const ChartLayout layout = chart->chartLayout();
        const double x = expectedX(hourStart() + offset, window.model().view(), layout.plot);
        const QImage image = chart->grab().toImage();
        QCOMPARE(QColor(image.pixel(int(std::round(x)), int(layout.marks.top()) + 4)), MarkColour(MarkKind(kind)));
        QTest::mouseMove(chart, QPoint(int(std::round(x)), int(layout.marks.center().y())));
        QTRY_VERIFY2(chart->hoverText().endsWith(detail), qPrintable(chart->hoverText()));
        // Away from every mark, no detail.
        QTest::mouseMove(chart, QPoint(int(std::round(x + 20)), int(layout.marks.center().y())));
        QTRY_VERIFY(chart->hoverText().isEmpty());
    }

    // A full bench of 32 supplies: each its own colour, the legend names as
    // many as fit and says how many more, clear of the tier note, and the
    // rest show on hover; also in the half-size window of twice the scale.
    void fullBenchLegend_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("leastNamed");
        QTest::newRow("1280x800") << QSize(1280, 800) << 8;
        QTest::newRow("640x400, as at twice the scale") << QSize(640, 400) << 0;
    }
    void fullBenchLegend()
    {
        QFETCH(QSize, size);
        QFETCH(int, leastNamed);
        for (int i = 0; i < 32; ++i)
            for (int j = 0; j < i; ++j) {
                const auto a = Lab(SupplyColourAt(i)), b = Lab(SupplyColourAt(j));
                const double distance = std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
                QVERIFY2(distance >= 20, qPrintable(QStringLiteral("supplies %1 and %2: %3").arg(j).arg(i).arg(distance)));
            }
        HistoryRecording bench;
        const qint64 from = hourStart(), to = from + 2 * kHour;
        QStringList all;
        for (int i = 0; i < 32; ++i) {
            all << SlotName(i);
            bench.constant(all.back(), from, to, kSecond, 1000 * (i + 1), 100);
        }
        QVERIFY(bench.finish());
        HistoryFrm window(bench.dir.path());
        window.resize(size);
        window.show();
        window.model().setShownSupplies(all);
        window.model().applyRange({from, to});
        QVERIFY(QTest::qWaitForWindowExposed(&window) && SettleHistory(window));
        HistoryChartView* chart = window.chart();
        const ChartLayout layout = chart->chartLayout();
        const ChartEnvelope& env = window.model().envelope(PlotColumns(layout));
        QCOMPARE(env.supplies.size(), size_t(32));
        const LegendLayout legend = LayoutLegend(layout.legend, &env);
        QVERIFY(!legend.tier.isEmpty()); // 32 supplies of 1 s readings over 2 h: tier windows
        QVERIFY2(int(legend.entries.size()) >= leastNamed && legend.entries.size() < 32,
                 qPrintable(QString::number(legend.entries.size())));
        QCOMPARE(legend.more, QStringLiteral("+%1 more").arg(32 - legend.entries.size()));
        QVERIFY(legend.moreRect.left() >= layout.legend.left() && legend.moreRect.right() < legend.tierRect.left());
        QVERIFY(layout.legend.contains(legend.tierRect.adjusted(0, 0, -0.5, -0.5)));

        const QImage image = chart->grab().toImage();
        // Each named supply's swatch in its colour...
        for (const LegendLayout::Entry& e : legend.entries)
            QCOMPARE(QColor(image.pixel(e.swatch.center().toPoint())), window.model().supplyColour(all[int(e.supply)]));
        // ...and nothing drawn between the note of the rest and the tier's.
        for (int x = int(std::ceil(legend.moreRect.right())) + 2; x < int(legend.tierRect.left()) - 1; ++x)
            for (int y = int(layout.legend.top()); y < int(layout.legend.bottom()); ++y)
                QCOMPARE(QColor(image.pixel(x, y)), QColor(Qt::white));

        QTest::mouseMove(chart, legend.moreRect.center().toPoint());
        QTRY_VERIFY(!chart->hoverText().isEmpty());
        const QStringList rest = chart->hoverText().split(QStringLiteral(", "));
        QCOMPARE(rest, all.mid(int(legend.entries.size())));
    }

    // Marks at the same time, or closer than their glyph, share one: it
    // shows each kind among them and their count, and the hover lists all.
    void marksAtOneTimeAllShow()
    {
        HistoryRecording bench;
        const qint64 from = hourStart();
        bench.constant(QStringLiteral("slot-00"), from, from + kHour, kSecond, 5000, 500);
        const qint64 at = from + 30 * kMinute;
        bench.event(QStringLiteral("slot-00"), at, QStringLiteral("output"), QStringLiteral("on=0"));
        bench.event(QStringLiteral("slot-00"), at, QStringLiteral("alarm_raised"), QStringLiteral("rule=overvoltage"));
        bench.event(QStringLiteral("slot-00"), at + kSecond, QStringLiteral("setpoint"), QStringLiteral("volts=0"));
        QVERIFY(bench.finish());
        HistoryFrm window(bench.dir.path());
        QVERIFY(showWindow(window, QStringLiteral("slot-00"), {from, from + kHour}));
        HistoryChartView* chart = window.chart();
        const ChartLayout layout = chart->chartLayout();
        const std::vector<MarkGroup> groups = GroupMarks(window.model().marks(), window.model().view(), layout.plot);
        QCOMPARE(groups.size(), size_t(1));
        QCOMPARE(groups[0].members.size(), size_t(3));

        const QImage image = chart->grab().toImage();
        QSet<QRgb> glyph;
        const int cx = int(std::round(groups[0].x));
        for (int x = cx - 4; x <= cx + 4; ++x)
            for (int y = int(layout.marks.top()); y < int(layout.marks.top()) + 8; ++y)
                glyph.insert(image.pixel(x, y));
        for (MarkKind kind : {MarkKind::Alarm, MarkKind::Output, MarkKind::Setpoint})
            QVERIFY2(glyph.contains(MarkColour(kind).rgb()), qPrintable(MarkKindText(kind)));
        // The count beside the glyph: dark text where a lone mark leaves white.
        bool counted = false;
        for (int x = cx + 6; x < cx + 14; ++x)
            for (int y = int(layout.marks.top()); y < int(layout.marks.bottom()); ++y)
                counted = counted || qGray(image.pixel(x, y)) < 128;
        QVERIFY(counted);

        QTest::mouseMove(chart, QPoint(cx, int(layout.marks.center().y())));
        QTRY_VERIFY(!chart->hoverText().isEmpty());
        const QString hover = chart->hoverText();
        QCOMPARE(hover.count(QLatin1Char('\n')), 2);
        for (const char* detail : {"output on=0", "alarm_raised rule=overvoltage", "setpoint volts=0"})
            QVERIFY2(hover.contains(QLatin1String(detail)), qPrintable(hover));
    }

    void linkGapIsShaded()
    {
        HistoryFrm window(rec.dir.path());
        QVERIFY(showWindow(window, QStringLiteral("slot-01"), {hourStart(), hourStart() + kHour}));
        const EventMarks& marks = window.model().marks();
        QCOMPARE(marks.gaps.size(), size_t(1));
        QCOMPARE(marks.gaps[0].span, (TimeSpan{hourStart() + 45 * kMinute, hourStart() + 50 * kMinute}));
        HistoryChartView* chart = window.chart();
        const ChartLayout layout = chart->chartLayout();
        const QImage image = chart->grab().toImage();
        const int y = int(layout.panes.back().bottom()) - 8;
        const int inside = int(expectedX(hourStart() + 47 * kMinute, window.model().view(), layout.plot));
        const int outside = int(expectedX(hourStart() + 37 * kMinute, window.model().view(), layout.plot));
        QCOMPARE(QColor(image.pixel(outside, y)), QColor(Qt::white));
        QVERIFY(QColor(image.pixel(inside, y)) != QColor(Qt::white));
    }

    // The range box's presets and the from/to edits choose what is shown.
    void rangeChoices()
    {
        HistoryFrm window(rec.dir.path());
        const qint64 now = hourStart() + 2 * kHour;
        window.model().setClock([now] { return now; });
        QVERIFY(showWindow(window, QStringLiteral("slot-00"), {weekStart(), weekStart() + kHour}));
        auto* preset = window.findChild<QComboBox*>(QStringLiteral("CmbRange"));
        const std::pair<int, TimeSpan> presets[] = {
            {0, {now - 15 * kMinute, now}},
            {2, {now - kDay, now}},
            {4, {weekStart(), hourStart() + kHour - kSecond + 1}}, // first to last reading
        };
        for (const auto& [index, span] : presets) {
            preset->setCurrentIndex(index);
            emit preset->activated(index);
            QVERIFY(SettleHistory(window));
            QCOMPARE(window.model().view(), span);
        }
        auto* from = window.findChild<QDateTimeEdit*>(QStringLiteral("DateFrom"));
        auto* to = window.findChild<QDateTimeEdit*>(QStringLiteral("DateTo"));
        from->setDateTime(QDateTime::fromMSecsSinceEpoch(weekStart() + kDay));
        to->setDateTime(QDateTime::fromMSecsSinceEpoch(weekStart() + kDay + 3 * kHour));
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("CmdShowRange")), Qt::LeftButton);
        QCOMPARE(window.model().view(), (TimeSpan{weekStart() + kDay, weekStart() + kDay + 3 * kHour}));
        QCOMPARE(preset->currentText(), QStringLiteral("From - to"));
    }

    // Across the autumn change the clock shows 02:00-03:00 twice: every
    // label stays distinct, and a plain day needs no offsets.
    void timeLabelsAcrossClockChanges_data()
    {
        QTest::addColumn<qint64>("from");
        QTest::addColumn<qint64>("length");
        QTest::addColumn<bool>("offsets");
        QTest::newRow("autumn change") << BerlinMs(2026, 10, 25, 1, 0, 0) << 4 * kHour << true;
        QTest::newRow("spring change") << BerlinMs(2026, 3, 29, 1, 0, 0) << 3 * kHour << false;
        QTest::newRow("plain day") << weekStart() << kDay << false;
    }
    void timeLabelsAcrossClockChanges()
    {
        QFETCH(qint64, from);
        QFETCH(qint64, length);
        QFETCH(bool, offsets);
        const std::vector<TimeTick> ticks = TimeTicks({from, from + length}, 1200);
        QVERIFY(ticks.size() >= 4);
        QSet<QString> labels;
        for (const TimeTick& t : ticks) {
            QVERIFY2(!labels.contains(t.label), qPrintable(t.label));
            labels.insert(t.label);
            QCOMPARE(t.label.contains(QLatin1Char('+')), offsets);
        }
        if (offsets) {
            QVERIFY(labels.contains(QStringLiteral("02:00 +02")));
            QVERIFY(labels.contains(QStringLiteral("02:00 +01")));
        }
    }

    void navigation()
    {
        HistoryFrm window(rec.dir.path());
        const TimeSpan range{weekStart() + kDay, weekStart() + kDay + kHour};
        QVERIFY(showWindow(window, QStringLiteral("slot-00"), range));
        HistoryModel& model = window.model();
        HistoryChartView* chart = window.chart();
        const QRectF plot = chart->chartLayout().plot;
        const QPoint at(int(plot.left() + plot.width() * 0.3), int(plot.center().y()));
        const qint64 under = chart->timeOfX(at.x());

        // The wheel zooms about the mouse: the time under it stays put.
        QWheelEvent wheel(at, chart->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(chart, &wheel);
        QCOMPARE(model.view().length(), qint64(kHour * 0.8));
        QVERIFY(std::abs(chart->timeOfX(at.x()) - under) <= model.view().length() / plot.width());
        const TimeSpan zoomed = model.view();

        // A drag pans by the time of the pixels dragged, in as many moves
        // as the mouse makes.
        QTest::mousePress(chart, Qt::LeftButton, {}, at);
        for (int dx : {30, 70, 100}) {
            QMouseEvent move(QEvent::MouseMove, QPointF(at + QPoint(dx, 0)), chart->mapToGlobal(QPointF(at + QPoint(dx, 0))),
                             Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(chart, &move);
        }
        QTest::mouseRelease(chart, Qt::LeftButton, {}, at + QPoint(100, 0));
        const TimeSpan dragged = model.view();
        QVERIFY(std::abs(zoomed.from - model.view().from - qint64(100 * zoomed.length() / plot.width())) <= 2);
        QCOMPARE(model.view().length(), zoomed.length());

        // A Shift+drag selects the range to show.
        const int x0 = int(plot.left() + 200), x1 = int(plot.left() + 400);
        const qint64 t0 = chart->timeOfX(x0), t1 = chart->timeOfX(x1);
        QTest::mousePress(chart, Qt::LeftButton, Qt::ShiftModifier, QPoint(x0, at.y()));
        QMouseEvent band(QEvent::MouseMove, QPointF(x1, at.y()), chart->mapToGlobal(QPointF(x1, at.y())), Qt::NoButton,
                         Qt::LeftButton, Qt::ShiftModifier);
        QApplication::sendEvent(chart, &band);
        QTest::mouseRelease(chart, Qt::LeftButton, Qt::ShiftModifier, QPoint(x1, at.y()));
        QCOMPARE(model.view(), (TimeSpan{t0, t1}));

        // Back goes through the views in turn, Forward returns; Fit shows the range.
        // The drag is one step, whatever its moves.
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("CmdBack")), Qt::LeftButton);
        QCOMPARE(model.view(), dragged);
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("CmdBack")), Qt::LeftButton);
        QCOMPARE(model.view(), zoomed);
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("CmdForward")), Qt::LeftButton);
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("CmdForward")), Qt::LeftButton);
        QCOMPARE(model.view(), (TimeSpan{t0, t1}));
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("CmdFit")), Qt::LeftButton);
        QCOMPARE(model.view(), range);

        // Keys: Right pans a tenth, + halves about the middle, - doubles back.
        chart->setFocus();
        QTest::keyClick(chart, Qt::Key_Right);
        QCOMPARE(model.view(), Panned(range, kHour / 10));
        QTest::keyClick(chart, Qt::Key_Plus);
        QCOMPARE(model.view().length(), kHour / 2);
        QTest::keyClick(chart, Qt::Key_Minus);
        QCOMPARE(model.view().length(), kHour);
        // Home and End: the recording's first and last reading.
        QTest::keyClick(chart, Qt::Key_Home);
        QCOMPARE(model.view().from, weekStart());
        QTest::keyClick(chart, Qt::Key_End);
        QCOMPARE(model.view().to, hourStart() + kHour - kSecond + 1);
    }
};

QTEST_MAIN(TestHistoryChart)
#include "test_history_chart.moc"
