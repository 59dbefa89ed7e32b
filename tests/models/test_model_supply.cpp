// The supply interface over both consoles' sessions, against simulated
// supplies on loopback UDP: the same calls read and drive the single
// supply and a multi slot.
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>

#include "multi/session/slot_supply.h"
#include "single/session/single_supply.h"
#include "tests/models/multi_session_fixture.h"
#include "tests/models/single_session_fixture.h"

namespace {

// Either console's session with its first supply identified and polled.
struct EitherSupply {
    SingleSessionFixture single;
    MultiSessionFixture multi;
    Supply* supply = nullptr;
    SimEndpoint* sim = nullptr;

    bool start(bool slot)
    {
        if (slot) {
            if (!multi.start(1))
                return false;
            multi.session->setSamplePeriod(1);
            multi.session->StartPolling();
            supply = &multi.session->supply(0);
            sim = multi.supplies[0].get();
        } else {
            if (!single.open() || !single.loadAndIdentify())
                return false;
            supply = &single.session->supply();
            sim = &single.supply;
        }
        return supply->identification().identified;
    }

    bool waitForReading(bool ok)
    {
        return QTest::qWaitFor(
            [this, ok] {
                const SupplyReading r = supply->latestReading();
                return !r.supply.isEmpty() && r.ok == ok;
            },
            10000);
    }
};

void addKinds()
{
    QTest::addColumn<bool>("slot");
    QTest::newRow("single supply") << false;
    QTest::newRow("multi slot") << true;
}

} // namespace

class TestModelSupply : public QObject {
    Q_OBJECT
private slots:
    void readingsAreNumbersWithTheReplyTime_data() { addKinds(); }
    void readingsAreNumbersWithTheReplyTime();
    void setpointIsClampedAsTheConsoleClampsIt_data() { addKinds(); }
    void setpointIsClampedAsTheConsoleClampsIt();
    void sendKeepsTheSpacingBetweenCommands_data() { addKinds(); }
    void sendKeepsTheSpacingBetweenCommands();
    void closedConsoleRefusesAndSendsNothing_data() { addKinds(); }
    void closedConsoleRefusesAndSendsNothing();
};

// The latest reading holds the decoded values (as the readout shows them),
// stamped when the reply came; an unanswered poll turns the link Lost and
// a changed() tells of it.
void TestModelSupply::readingsAreNumbersWithTheReplyTime()
{
    QFETCH(bool, slot);
    EitherSupply f;
    QVERIFY(f.start(slot));
    const qint64 before = BenchNowMs();
    QVERIFY(f.waitForReading(true));
    const SupplyReading r = f.supply->latestReading();
    QCOMPARE(r.supply, f.supply->name());
    QVERIFY(r.timeMs >= before - 5000 && r.timeMs <= BenchNowMs());
    QVERIFY(r.volts > 0);
    QVERIFY(r.amps >= 0);
    if (!slot) {
        QCOMPARE(r.volts, ReadoutVoltageText(f.single.session->readout()).toDouble());
        QCOMPARE(r.amps, ReadoutCurrentText(f.single.session->readout()).toDouble());
    } else {
        QCOMPARE(r.volts, double(MultiSupplies::spreadVolts(0)));
    }
    QCOMPARE(f.supply->linkState(), LinkState::Up);

    QSignalSpy changed(f.supply, &Supply::changed);
    f.sim->faults().silent = true;
    QVERIFY(f.waitForReading(false));
    QCOMPARE(f.supply->linkState(), LinkState::Lost);
    QVERIFY(changed.count() > 0);
}

// Above the top of the clamp the setpoint goes out as the top, and the
// result says so; the settings show what went out.
void TestModelSupply::setpointIsClampedAsTheConsoleClampsIt()
{
    QFETCH(bool, slot);
    EitherSupply f;
    QVERIFY(f.start(slot));
    const SetpointClamp clamp = f.supply->clamp(Setpoint::Voltage);
    QVERIFY(clamp.high > 0);
    const SupplyResult r = QCoro::waitFor(f.supply->setSetpoint(Setpoint::Voltage, clamp.high + 10));
    QCOMPARE(int(r.fault), int(SupplyResult::Fault::OutOfRange));
    QVERIFY(r.applied);
    QCOMPARE(r.value, std::round(clamp.high * 10) / 10);
    QCOMPARE(f.supply->settings().volts, r.value);
    // The value in hundredths ends the line (after the single console's preset digit).
    const QString digits = QStringLiteral("%1").arg(qRound(r.value * 100), 4, 10, QLatin1Char('0'));
    QVERIFY(QTest::qWaitFor(
        [&] {
            for (const QString& line : f.sim->received())
                if (line.startsWith(QLatin1String("VOLT")) && line.trimmed().endsWith(digits))
                    return true;
            return false;
        },
        5000));

    const SupplyResult within = QCoro::waitFor(f.supply->setSetpoint(Setpoint::Voltage, 1.5));
    QCOMPARE(int(within.fault), int(SupplyResult::Fault::None));
    QCOMPARE(within.value, 1.5);
}

// Two lines sent back to back reach the supply at least the spacing apart,
// each with its reply, between the polls.
void TestModelSupply::sendKeepsTheSpacingBetweenCommands()
{
    QFETCH(bool, slot);
    EitherSupply f;
    QVERIFY(f.start(slot));
    QElapsedTimer clock;
    clock.start();
    QList<qint64> gsAt;
    connect(f.sim, &SimEndpoint::lineReceived, this, [&](const QString& line) {
        if (line.startsWith(QLatin1String("GETS")))
            gsAt.append(clock.elapsed());
    });
    const QString first = QCoro::waitFor(f.supply->send(QStringLiteral("GETS"), QStringLiteral("0"), 12, 1.0f));
    const QString second = QCoro::waitFor(f.supply->send(QStringLiteral("GETS"), QStringLiteral("1"), 12, 1.0f));
    QVERIFY2(first.contains(QLatin1String("OK")), qPrintable(first));
    QVERIFY2(second.contains(QLatin1String("OK")), qPrintable(second));
    QCOMPARE(gsAt.size(), 2);
    QVERIFY2(gsAt[1] - gsAt[0] >= SupplyCommandSpacingMs - 5, qPrintable(QString::number(gsAt[1] - gsAt[0])));
}

void TestModelSupply::closedConsoleRefusesAndSendsNothing()
{
    QFETCH(bool, slot);
    EitherSupply f;
    QVERIFY(f.start(slot));
    QPointer<Supply> supply = f.supply;
    if (slot)
        f.multi.session->abandon();
    else
        f.single.session->abandon();
    QVERIFY(!supply->available());
    QCOMPARE(supply->linkState(), LinkState::Down);
    const qsizetype lines = f.sim->received().size();
    const SupplyResult r = QCoro::waitFor(supply->setOutput(false));
    QCOMPARE(int(r.fault), int(SupplyResult::Fault::Missing));
    QVERIFY(!r.applied);
    QVERIFY(QCoro::waitFor(supply->send(QStringLiteral("SOUT"), QStringLiteral("0"), 3, 0.5f)).isEmpty());
    QCOMPARE(f.sim->received().size(), lines);
}

QTEST_GUILESS_MAIN(TestModelSupply)
#include "test_model_supply.moc"
