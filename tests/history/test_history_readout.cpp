// The cursor readout of the history window against hand-computed figures
// on a small recording written through the recorder's writer: values at the
// cursors, their deltas, min/avg/max, charge and energy, and a gap of
// unanswered readings left out and reported.
#include <QPlainTextEdit>
#include <QtTest>

#include "history/history_chart_view.h"
#include "history/historyfrm.h"
#include "history_fixture.h"

namespace {

qint64 t0()
{
    return BerlinMs(2026, 12, 1, 10, 0, 0);
}

constexpr qint64 kSecond = 1000;
constexpr qint64 kMinute = 60 * kSecond;

} // namespace

class TestHistoryReadout : public QObject {
    Q_OBJECT
    HistoryRecording rec;

private slots:
    void initTestCase()
    {
        UseBerlinTime();
        const qint64 start = t0(), end = t0() + 40 * kMinute;
        // 12 V and 2 A throughout.
        rec.constant(QStringLiteral("slot-00"), start, end, kSecond, 12000, 2000);
        // The same, but five minutes without a reply from minute 15.
        rec.readings(QStringLiteral("slot-01"), start, end, kSecond, [](qint64 t, qint64& mv, qint64& ma) {
            mv = 12000;
            ma = 2000;
            return t < t0() + 15 * kMinute || t >= t0() + 20 * kMinute;
        });
        // A ramp: 10 V plus 1 mV a second, at 1 A.
        rec.readings(QStringLiteral("slot-02"), start, end, kSecond, [](qint64 t, qint64& mv, qint64& ma) {
            mv = 10000 + (t - t0()) / kSecond;
            ma = 1000;
            return true;
        });
        // Answered every 0.3 s, but a 90 s link gap from 600 s whose polls
        // go unanswered every 1.2 s.
        const qint64 gapFrom = t0() + 600 * kSecond, gapTo = t0() + 690 * kSecond;
        auto steady = [](qint64, qint64& mv, qint64& ma) {
            mv = 12000;
            ma = 1000;
            return true;
        };
        rec.readings(QStringLiteral("slot-04"), start, gapFrom, 300, steady);
        rec.readings(QStringLiteral("slot-04"), gapFrom, gapTo, 1200, [](qint64, qint64&, qint64&) { return false; });
        rec.readings(QStringLiteral("slot-04"), gapTo, end, 300, steady);
        // Output off from 630 s to 1230 s: voltage and current fall and rise
        // together inside minute windows.
        rec.readings(QStringLiteral("slot-05"), start, end, kSecond, [](qint64 t, qint64& mv, qint64& ma) {
            const qint64 s = (t - t0()) / kSecond;
            const bool off = s >= 630 && s < 1230;
            mv = off ? 0 : s < 630 ? 12000 : 6000;
            ma = off ? 0 : s < 630 ? 2000 : 1000;
            return true;
        });
        QVERIFY(rec.finish());
    }

    void figures_data()
    {
        QTest::addColumn<QString>("supply");
        QTest::addColumn<qint64>("a"); // seconds after the start
        QTest::addColumn<qint64>("b");
        QTest::addColumn<QStringList>("lines");
        const QString d = QString::fromUtf8("\u0394");
        QTest::newRow("constant 2 A for 30 min") << "slot-00" << qint64(300) << qint64(2100)
            << QStringList{d + "t 30 min 0.000 s", "at A: 12.000 V  2.000 A  24.000 W",
                           "at B: 12.000 V  2.000 A  24.000 W",
                           d + "V +0.000 V  " + d + "I +0.000 A  " + d + "W +0.000 W",
                           "V min 12.000  avg 12.000  max 12.000 V", "I min 2.000  avg 2.000  max 2.000 A",
                           "W min 24.000  avg 24.000  max 24.000 W", "charge 1.000 Ah  energy 12.000 Wh", "gap: none"};
        QTest::newRow("cursors the other way round") << "slot-00" << qint64(2100) << qint64(300)
            << QStringList{d + "t -30 min 0.000 s", "charge 1.000 Ah  energy 12.000 Wh"};
        // 1500 of the 1800 readings answered: 2 A and 24 W for 25 min.
        QTest::newRow("gap left out and reported") << "slot-01" << qint64(300) << qint64(2100)
            << QStringList{"charge 833.333 mAh  energy 10.000 Wh", "I min 2.000  avg 2.000  max 2.000 A",
                           "gap: 300 readings without reply", "(5 min 0.000 s) left out"};
        QTest::newRow("cursor A in the gap") << "slot-01" << qint64(1000) << qint64(1500)
            << QStringList{"at A: no reply", "at B: 12.000 V  2.000 A  24.000 W",
                           "gap: 200 readings without reply", "(3 min 20.000 s) left out"};
        // Readings 300..2100 s: 10.300 V .. 12.100 V; energy 1801 x 10.3 W s
        // + 0.001 x (0 + ... + 1800) W s = 20171.2 W s.
        QTest::newRow("ramp") << "slot-02" << qint64(300) << qint64(2101)
            << QStringList{"at A: 10.300 V  1.000 A  10.300 W", "at B: 12.101 V  1.000 A  12.101 W",
                           d + "V +1.801 V  " + d + "I +0.000 A  " + d + "W +1.801 W",
                           "V min 10.300  avg 11.200  max 12.100 V", "W min 10.300  avg 11.200  max 12.100 W",
                           "charge 500.278 mAh  energy 5.603 Wh"};
        // The period is the answered readings' (0.3 s), not the unanswered
        // polls' (1.2 s); the gap lasts from its first poll after A to the
        // next reply: 640.8 s .. 690 s.
        QTest::newRow("cursor A in a link gap") << "slot-04" << qint64(640) << qint64(760)
            << QStringList{"at A: no reply", "(234 readings, one per 0.300 s)", "charge 19.500 mAh  energy 234.000 mWh",
                           "gap: 41 readings without reply", "(49.200 s) left out"};
        QTest::newRow("whole link gap") << "slot-04" << qint64(300) << qint64(900)
            << QStringList{"gap: 75 readings without reply", "(1 min 30.000 s) left out", "one per 0.300 s"};
        // 330 s at 24 W and 270 s at 6 W: 9540 W s, whatever the windows hold.
        QTest::newRow("power across an output-off") << "slot-05" << qint64(300) << qint64(1500)
            << QStringList{"W min 0.000  avg 7.950  max 24.000 W\n", "energy 2.650 Wh\n", "V min 0.000  avg 4.650  max 12.000 V"};
        // Shorter than the finest tier: the readings themselves.
        QTest::newRow("eleven seconds") << "slot-02" << qint64(1234) << qint64(1245)
            << QStringList{"V min 11.234  avg 11.239  max 11.244 V", "(11 readings, one per 1.000 s)"};
    }

    void figures()
    {
        QFETCH(QString, supply);
        QFETCH(qint64, a);
        QFETCH(qint64, b);
        QFETCH(QStringList, lines);
        HistoryFrm window(rec.dir.path());
        window.show();
        window.model().applyRange({t0(), t0() + 40 * kMinute});
        window.model().setShownSupplies({supply});
        window.model().setCursor(HistoryModel::Cursor::A, t0() + a * kSecond);
        window.model().setCursor(HistoryModel::Cursor::B, t0() + b * kSecond);
        const QString text = SettledReadout(window);
        for (const QString& line : lines)
            QVERIFY2(text.contains(line), qPrintable(QStringLiteral("missing \"%1\" in:\n%2").arg(line, text)));
    }

    // A click places cursor A (a right-click B) at the time under the mouse,
    // its handle sits there, and Ctrl/Shift+arrows move them a pixel.
    void cursorsByMouseAndKeys()
    {
        HistoryFrm window(rec.dir.path());
        window.resize(1200, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        HistoryModel& model = window.model();
        model.applyRange({t0(), t0() + 40 * kMinute});
        HistoryChartView* chart = window.chart();
        const QRectF plot = chart->chartLayout().plot;
        const double msPerPixel = double(40 * kMinute) / plot.width();
        const int xa = int(plot.left() + plot.width() / 4), xb = int(plot.left() + plot.width() * 3 / 4);
        const int y = int(plot.center().y());
        QTest::mouseClick(chart, Qt::LeftButton, {}, QPoint(xa, y));
        QTest::mouseClick(chart, Qt::RightButton, {}, QPoint(xb, y));
        QVERIFY(std::abs(*model.cursor(HistoryModel::Cursor::A) - (t0() + qint64((xa - plot.left()) * msPerPixel))) <= msPerPixel);
        QVERIFY(std::abs(*model.cursor(HistoryModel::Cursor::B) - (t0() + qint64((xb - plot.left()) * msPerPixel))) <= msPerPixel);
        auto* handleA = chart->findChild<QWidget*>(QStringLiteral("CursorA"));
        auto* handleB = chart->findChild<QWidget*>(QStringLiteral("CursorB"));
        QVERIFY(handleA && handleB && handleA->isVisible() && handleB->isVisible());
        QVERIFY(std::abs(handleA->geometry().center().x() - xa) <= 1);
        QVERIFY(std::abs(handleB->geometry().center().x() - xb) <= 1);

        const qint64 before = *model.cursor(HistoryModel::Cursor::A);
        QTest::keyClick(chart, Qt::Key_Right, Qt::ControlModifier);
        QTest::keyClick(chart, Qt::Key_Right, Qt::ControlModifier);
        QVERIFY(std::abs(*model.cursor(HistoryModel::Cursor::A) - before - qint64(2 * msPerPixel)) <= 2);
        const qint64 beforeB = *model.cursor(HistoryModel::Cursor::B);
        QTest::keyClick(chart, Qt::Key_Left, Qt::ShiftModifier | Qt::AltModifier);
        QVERIFY(std::abs(beforeB - *model.cursor(HistoryModel::Cursor::B) - qint64(10 * msPerPixel)) <= 2);
        QVERIFY(SettledReadout(window).contains("charge"));
    }
};

QTEST_MAIN(TestHistoryReadout)
#include "test_history_readout.moc"
