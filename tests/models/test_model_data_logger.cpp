// The data logger without a window: a session polls the simulated supply over
// loopback UDP and the logger samples its readout at 0.5 s, wired to the
// identification as the console wires it.
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

#include "single/session/data_logger.h"
#include "tests/single/session_fixture.h"

namespace {

// What the logged readout of the supply's output is: the texts of the wire's
// hundredths of a volt and thousandths of an ampere.
LogSample SampleOf(const SupplyModel& model)
{
    const SupplyModel::Reading r = model.reading();
    return {QString::number(r.volts, 'f', 2).toFloat(), QString::number(r.amps, 'f', 3).toFloat()};
}

// A new identification as the console starts one: under the exchange lock,
// with polling stopped meanwhile and started again afterwards.
QCoro::Task<bool> Reidentify(SessionPtr session)
{
    auto guard = co_await session->exchangeLock().guard();
    session->TimerGETD().stop();
    const bool ok = co_await session->ConnectSupply();
    session->TimerGETD().start();
    co_return ok;
}

// The samples before the end marker, newest first.
QList<LogSample> LoggedSamples(const DataLogger& logger)
{
    QList<LogSample> samples;
    const LogBuffer& log = logger.data().LiveLog;
    for (int i = 0; i < log.dataCount(); ++i)
        samples.append(log[i]);
    return samples;
}

} // namespace

class TestModelDataLogger : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void samplesFollowTheSupplyInOrder();
    void silentSupplyLeavesGapsThenTheEndMarker();
    void intervalChangeErasesTheLiveLog();

private:
    // Identified, polling, readout read, and sampling every 0.5 s from an
    // empty live log.
    bool startLoggingAtHalfSecond();

    std::unique_ptr<SessionOnSim> sim;
    std::unique_ptr<DataLogger> logger;
};

void TestModelDataLogger::init()
{
    sim = std::make_unique<SessionOnSim>();
    QVERIFY(sim->openSession());
    SupplyModel& model = sim->supply.model();
    model.setPresetVolts(0, 12.34f);
    model.setPresetAmps(0, 2.0f);
    model.setLoadOhms(10.0);
    model.setOutputOn(true);
    logger = std::make_unique<DataLogger>(sim->session);
    SupplySession* session = sim->session.get();
    connect(session, &SupplySession::identificationStarted, logger.get(), &DataLogger::markNewestNotRead);
    connect(session, &SupplySession::identified, logger.get(), [this] {
        logger->markNewestNotRead();
        logger->restartSampling();
    });
}

void TestModelDataLogger::cleanup()
{
    logger.reset();
    if (sim)
        sim->closeSession();
    sim.reset();
}

bool TestModelDataLogger::startLoggingAtHalfSecond()
{
    SessionPtr session = sim->session;
    if (!QCoro::waitFor(Reidentify(session)) || !session->Connected())
        return false;
    if (!logger->samplingTimer()->isActive())
        return false;
    if (!QTest::qWaitFor([&] { return !ReadoutVoltageText(session->readout()).isEmpty(); }, 3000))
        return false;
    logger->changeSamplingInterval(0.5f);
    return logger->data().LiveLog.dataCount() == 0 && logger->samplingTimer()->interval() == 500;
}

void TestModelDataLogger::samplesFollowTheSupplyInOrder()
{
    QVERIFY(sim->session->newestSampleMissing());
    QSignalSpy sampled(logger.get(), &DataLogger::sampled);
    QElapsedTimer took;
    took.start();
    QVERIFY(startLoggingAtHalfSecond());
    QCOMPARE(logger->samplingText(), QStringLiteral("Now Sampling : 0.5S"));
    const LogSample first = SampleOf(sim->supply.model());
    QCOMPARE(first.voltage, 12.34f);

    // Four samples take at least 1.5 s at 0.5 s, less the catch-up of a late timer.
    QTRY_VERIFY_WITH_TIMEOUT(logger->data().LiveLog.dataCount() >= 4, 5000);
    QVERIFY2(took.elapsed() >= 1200, qPrintable(QString::number(took.elapsed())));
    QCOMPARE(sampled.count(), logger->data().LiveLog.dataCount());
    QCOMPARE(logger->schedule().sampleCount(), sampled.count());
    for (const LogSample& s : LoggedSamples(*logger)) {
        QCOMPARE(s.voltage, first.voltage);
        QCOMPARE(s.current, first.current);
    }
    QVERIFY(!sim->session->newestSampleMissing());

    // The supply's output changes: newer samples carry the new reading, and
    // every older one the old reading, each in its place.
    sim->supply.model().setPresetVolts(0, 5.0f);
    const LogSample second = SampleOf(sim->supply.model());
    QCOMPARE(second.current, 0.5f);
    const int before = logger->data().LiveLog.dataCount();
    QTRY_VERIFY_WITH_TIMEOUT(logger->data().LiveLog[1].voltage == second.voltage, 5000);
    const QList<LogSample> samples = LoggedSamples(*logger);
    QVERIFY(samples.size() >= before + 2);
    int newer = 0;
    while (newer < samples.size() && samples[newer].voltage == second.voltage) {
        QCOMPARE(samples[newer].current, second.current);
        ++newer;
    }
    QVERIFY(newer >= 2);
    for (int i = newer; i < samples.size(); ++i) {
        // A tick between the change and its first poll may still read the old output.
        QCOMPARE(samples[i].voltage, first.voltage);
        QCOMPARE(samples[i].current, first.current);
    }
    QVERIFY(samples.size() - newer >= before);
}

void TestModelDataLogger::silentSupplyLeavesGapsThenTheEndMarker()
{
    QVERIFY(startLoggingAtHalfSecond());
    QTRY_VERIFY_WITH_TIMEOUT(logger->data().LiveLog.dataCount() >= 2, 5000);

    // Polls go unanswered: after two failed polls the readout says "-1" and
    // the ticks log samples without a reading, behind the real ones.
    sim->supply.faults().silent = true;
    QTRY_VERIFY_WITH_TIMEOUT(logger->data().LiveLog[1].voltage == LogNoReading, 10000);
    QCOMPARE(logger->data().LiveLog[0].current, LogNoReading);
    QVERIFY(sim->session->newestSampleMissing());
    QVERIFY(sim->session->Connected()); // the poll never disconnects by itself
    const QList<LogSample> samples = LoggedSamples(*logger);
    int gap = 0;
    while (gap < samples.size() && !samples[gap].hasReading())
        ++gap;
    QVERIFY(gap >= 2);
    QVERIFY(gap < samples.size());
    QCOMPARE(samples[gap].voltage, 12.34f);

    // The identification that follows finds no supply: the end marker hides
    // the recording, and nothing is logged while none is identified.
    QVERIFY(!QCoro::waitFor(Reidentify(sim->session)));
    QVERIFY(!sim->session->Connected());
    QVERIFY(logger->data().LiveLog[0].isEnd());
    QCOMPARE(logger->data().LiveLog.dataCount(), 0);
    QVERIFY(sim->session->newestSampleMissing());
    QVERIFY(logger->samplingTimer()->isActive());
    QSignalSpy sampled(logger.get(), &DataLogger::sampled);
    QTest::qWait(1200);
    QCOMPARE(sampled.count(), 0);
    QVERIFY(logger->data().LiveLog[0].isEnd());
    // The old recording stays in memory behind the marker.
    QCOMPARE(logger->data().LiveLog[1].voltage, LogNoReading);

    // The supply answers again: a new recording starts.
    sim->supply.faults().silent = false;
    QVERIFY(QCoro::waitFor(Reidentify(sim->session)));
    QCOMPARE(logger->data().LiveLog.dataCount(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(logger->data().LiveLog.dataCount() >= 1, 10000);
}

void TestModelDataLogger::intervalChangeErasesTheLiveLog()
{
    QVERIFY(startLoggingAtHalfSecond());
    QTRY_VERIFY_WITH_TIMEOUT(logger->data().LiveLog.dataCount() >= 3, 5000);
    QVERIFY(!sim->session->newestSampleMissing());
    QSignalSpy cleared(logger.get(), &DataLogger::liveLogCleared);
    QSignalSpy changed(logger.get(), &DataLogger::samplingIntervalChanged);
    QSignalSpy texts(logger.get(), &DataLogger::samplingTextChanged);

    QElapsedTimer took;
    took.start();
    logger->changeSamplingInterval(1.0f);
    QCOMPARE(logger->data().LiveLog.dataCount(), 0);
    QCOMPARE(logger->data().SamplingInterval, 1.0f);
    QCOMPARE(logger->schedule().sampleCount(), 0);
    QCOMPARE(logger->samplingTimer()->interval(), 1000);
    QVERIFY(sim->session->newestSampleMissing());
    QCOMPARE(cleared.count(), 1);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toFloat(), 1.0f);
    QCOMPARE(texts.count(), 1);
    QCOMPARE(texts.at(0).at(0).toString(), QStringLiteral("Now Sampling : 1S"));
    // The erased samples stay hidden behind the marker; the next come a
    // second apart (the first one interval after the change, the next at
    // least 0.9 s later).
    QTRY_VERIFY_WITH_TIMEOUT(logger->data().LiveLog.dataCount() >= 2, 6000);
    QVERIFY2(took.elapsed() >= 1800, qPrintable(QString::number(took.elapsed())));
    QCOMPARE(logger->data().LiveLog[1].voltage, 12.34f);
    QVERIFY(!sim->session->newestSampleMissing());
}

QTEST_GUILESS_MAIN(TestModelDataLogger)
#include "test_model_data_logger.moc"
