#include <QtTest>

#include <cmath>

#include "programs/ramp_points.h"

Q_DECLARE_METATYPE(QList<RampPoint>)

class TestProgramRamp : public QObject {
    Q_OBJECT
private slots:
    void pointsMoveOneWayAtTheResolution_data()
    {
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<qint64>("durationMs");
        QTest::addColumn<double>("resolution");
        QTest::addColumn<int>("count");
        // 30 s at 0.2 s: 150 setpoints for 700 levels of 10 mV.
        QTest::newRow("up, paced") << 5.0 << 12.0 << qint64(30000) << 0.01 << 150;
        // Few levels: one setpoint a level, spread over the ramp.
        QTest::newRow("up, few levels") << 5.0 << 5.05 << qint64(30000) << 0.01 << 5;
        QTest::newRow("down") << 12.0 << 0.0 << qint64(1000) << 0.01 << 5;
        QTest::newRow("current, mA") << 0.0 << 1.0 << qint64(2000) << 0.001 << 10;
        QTest::newRow("shorter than a spacing") << 0.0 << 3.0 << qint64(50) << 0.01 << 1;
        QTest::newRow("target off the grid") << 1.0 << 1.234 << qint64(10000) << 0.01 << 23;
        QTest::newRow("nowhere") << 4.0 << 4.0 << qint64(10000) << 0.01 << 0;
    }
    void pointsMoveOneWayAtTheResolution()
    {
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(qint64, durationMs);
        QFETCH(double, resolution);
        QFETCH(int, count);
        const QList<RampPoint> points = RampPoints(from, to, durationMs, resolution, 200);
        QCOMPARE(points.size(), count);
        if (points.isEmpty())
            return;
        QCOMPARE(points.last().value, to);
        QCOMPARE(points.last().atMs, durationMs);
        double previous = from;
        qint64 previousAt = 0;
        for (qsizetype k = 0; k < points.size(); ++k) {
            const RampPoint& p = points[k];
            QVERIFY2(to > from ? p.value > previous : p.value < previous, qPrintable(QString::number(k)));
            if (k + 1 < points.size()) {
                const double steps = p.value / resolution;
                QVERIFY2(std::abs(steps - std::round(steps)) < 1e-6, qPrintable(QString::number(p.value, 'g', 17)));
            }
            QVERIFY(p.atMs > previousAt);
            if (k > 0 && durationMs >= 200)
                QVERIFY2(p.atMs - previousAt >= 200, qPrintable(QString::number(p.atMs - previousAt)));
            previous = p.value;
            previousAt = p.atMs;
        }
    }
};

QTEST_APPLESS_MAIN(TestProgramRamp)
#include "test_program_ramp.moc"
