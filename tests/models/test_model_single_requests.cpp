// The single-supply session's requests and sequences without a window, on a
// simulated supply over loopback UDP: setpoints, the output and the limits
// served by the poll tick with the values the requests carry, the readout of
// invalid polls, range change, preset recall and the goodbye.
#include <QSignalSpy>
#include <QtTest>

#include "tests/models/single_session_fixture.h"
#include "tests/single/wire_lines.h"

namespace {

// The supply stays silent for the next `count` lines starting with `mnemonic`.
void silenceNext(SingleSessionFixture& f, const QString& mnemonic, int count)
{
    auto left = std::make_shared<int>(count);
    QObject::connect(&f.supply, &SimEndpoint::lineReceived, &f.supply, [&f, mnemonic, left](const QString& line) {
        const bool silent = line.startsWith(mnemonic) && *left > 0;
        if (silent)
            --*left;
        f.supply.faults().silent = silent;
    });
}

} // namespace

class TestModelSingleRequests : public QObject {
    Q_OBJECT
private slots:
    void setpointGoesOutOnTheTick_data();
    void setpointGoesOutOnTheTick();
    void outputFollowsTheSessionsState();
    void unansweredToggleIsTriedAgain();
    void invalidPollsHideThePanelOnlyWithoutSample_data();
    void invalidPollsHideThePanelOnlyWithoutSample();
    void limitsApplyTheTypedTexts();
    void programLocksRefuseTheOperatorsRequests();
    void rangeChangeIdentifiesAgain();
    void presetRecallReadsAllThree();
    void goodbyeEndsTheSession();
};

void TestModelSingleRequests::setpointGoesOutOnTheTick_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("preset");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("shown");
    QTest::newRow("volts, preset B") << 0 << "12.5V" << 1 << "VOLT11250" << "12.5V";
    QTest::newRow("amps, preset A") << 1 << "1.2A" << 0 << "CURR01200" << "1.2A";
    QTest::newRow("volts above the limit") << 0 << "20V" << 0 << "VOLT01600" << "16.0V";
    QTest::newRow("amps above the limit") << 1 << "7A" << 2 << "CURR25000" << "5.00A";
    QTest::newRow("negative volts") << 0 << "-3V" << 0 << "VOLT00000" << "0.0V";
}

// The request's own text goes out (clamped) on the next tick, once; the
// clamped text is shown and the value reported.
void TestModelSingleRequests::setpointGoesOutOnTheTick()
{
    QFETCH(int, index);
    QFETCH(QString, text);
    QFETCH(int, preset);
    QFETCH(QString, line);
    QFETCH(QString, shown);
    SingleSessionFixture f;
    QVERIFY(f.open());
    QVERIFY(f.loadAndIdentify());
    SupplySession& s = *f.session;
    s.selectPreset(preset);
    QSignalSpy texts(&s, &SupplySession::setpointTextShown);
    QSignalSpy sent(&s, &SupplySession::setpointSent);
    const qsizetype from = f.supply.received().size();
    QVERIFY(s.requestSetpoint(index, QStringLiteral("1")));
    QVERIFY(s.requestSetpoint(index, text)); // the later request's text wins
    QVERIFY(QTest::qWaitFor([&] { return sent.count() == 1; }, kSequenceMs));
    QVERIFY(f.waitForLine(from, QStringLiteral("GETD")));
    QTRY_VERIFY_WITH_TIMEOUT(f.linesFrom(from).lastIndexOf(QStringLiteral("GETD")) > f.linesFrom(from).indexOf(line),
                             kSequenceMs);
    QCOMPARE(WithoutPolls(f.linesFrom(from)), QStringList{line});
    QCOMPARE(texts.last().at(0).toInt(), index);
    QCOMPARE(texts.last().at(1).toString(), shown);
    QCOMPARE(sent.first().at(0).toInt(), index);
    QVERIFY(!s.requests().setpointPending[index]);
}

void TestModelSingleRequests::outputFollowsTheSessionsState()
{
    SingleSessionFixture f;
    QVERIFY(f.open());
    f.supply.model().setOutputOn(false);
    QVERIFY(f.loadAndIdentify());
    SupplySession& s = *f.session;
    QSignalSpy shown(&s, &SupplySession::outputStateChanged);
    QCOMPARE(s.requestOutput(false), SupplySession::OutputRequest::AlreadyThere);
    const qsizetype from = f.supply.received().size();
    QCOMPARE(s.requestOutput(true), SupplySession::OutputRequest::Raised);
    QVERIFY(QTest::qWaitFor([&] { return shown.count() == 1; }, kSequenceMs));
    QCOMPARE(shown.last().first().toBool(), true);
    QVERIFY(s.identity().outputOn);
    QCOMPARE(s.requestOutput(true), SupplySession::OutputRequest::AlreadyThere);

    s.requestOutputToggle();
    QVERIFY(QTest::qWaitFor([&] { return shown.count() == 2; }, kSequenceMs));
    QCOMPARE(shown.last().first().toBool(), false);
    QCOMPARE(WithoutPolls(f.linesFrom(from)), (QStringList{QStringLiteral("SOUT1"), QStringLiteral("SOUT0")}));
    QVERIFY(!f.supply.model().outputOn());
}

// Without "OK" the toggle stays requested and a later tick sends it again.
void TestModelSingleRequests::unansweredToggleIsTriedAgain()
{
    SingleSessionFixture f;
    QVERIFY(f.open());
    f.supply.model().setOutputOn(false);
    QVERIFY(f.loadAndIdentify());
    SupplySession& s = *f.session;
    silenceNext(f, QStringLiteral("SOUT"), 1);
    QSignalSpy switched(&s, &SupplySession::outputSwitched);
    const qsizetype from = f.supply.received().size();
    s.requestOutputToggle();
    QVERIFY(QTest::qWaitFor([&] { return switched.count() == 1; }, kSequenceMs));
    QCOMPARE(WithoutPolls(f.linesFrom(from)), (QStringList{QStringLiteral("SOUT1"), QStringLiteral("SOUT1")}));
    QVERIFY(s.identity().outputOn);
    QVERIFY(!s.requests().outputToggleRequested);
}

void TestModelSingleRequests::invalidPollsHideThePanelOnlyWithoutSample_data()
{
    QTest::addColumn<bool>("missing");
    QTest::newRow("newest sample missing") << true;
    QTest::newRow("newest sample there") << false;
}

// One invalid poll changes nothing; the second marks the reading invalid and
// hides the panel only when the live log has no newest sample either.
void TestModelSingleRequests::invalidPollsHideThePanelOnlyWithoutSample()
{
    QFETCH(bool, missing);
    SingleSessionFixture f;
    QVERIFY(f.open());
    QVERIFY(f.loadAndIdentify());
    SupplySession& s = *f.session;
    QVERIFY(QTest::qWaitFor([&] { return s.readout().hadReading(); }, kSequenceMs));
    s.setNewestSampleMissing(missing);
    QList<ReadoutAction> actions;
    QObject::connect(&s, &SupplySession::readoutChanged, &s, [&](const ReadoutAction& a) { actions.append(a); });
    f.supply.faults().silent = true;
    QVERIFY(QTest::qWaitFor([&] { return actions.size() >= 2; }, 3 * kSequenceMs));
    QVERIFY(actions[0].nothing());
    QVERIFY(actions[1].hideLight);
    QCOMPARE(actions[1].hideLcd, missing);
    QCOMPARE(ReadoutVoltageText(s.readout()), QStringLiteral("-1"));
}

void TestModelSingleRequests::limitsApplyTheTypedTexts()
{
    SingleSessionFixture f;
    QVERIFY(f.open());
    QVERIFY(f.loadAndIdentify());
    SupplySession& s = *f.session;
    QSignalSpy applied(&s, &SupplySession::limitsApplied);
    QSignalSpy busy(&s, &SupplySession::busyChanged);
    const qsizetype from = f.supply.received().size();
    s.requestLimits(QStringLiteral("12V"), QStringLiteral("2.5A"));
    QVERIFY(QTest::qWaitFor([&] { return applied.count() == 1; }, kSequenceMs));
    QCOMPARE(WithoutPolls(f.linesFrom(from)), (QStringList{QStringLiteral("SOVP1200"), QStringLiteral("GOVP"),
                                                           QStringLiteral("SOCP2500"), QStringLiteral("GOCP")}));
    QCOMPARE(s.identity().upperVoltageLimit, 12.0f);
    QCOMPARE(s.identity().upperCurrentLimit, 2.5f);
    QCOMPARE(busy.count(), 2);
    QVERIFY(!s.requests().limitsApplyRequested);
}

// While the step program runs, the operator's output switch, limits, range
// and preset recall send nothing.
void TestModelSingleRequests::programLocksRefuseTheOperatorsRequests()
{
    SingleSessionFixture f;
    QVERIFY(f.open());
    QVERIFY(f.loadAndIdentify());
    SupplySession& s = *f.session;
    s.locks().hold(LockHolder::StepProgram, true);
    QVERIFY(!s.outputTakesClicks());
    QCOMPARE(s.requestOutput(!s.identity().outputOn), SupplySession::OutputRequest::Refused);
    s.requestOutputToggle();
    s.requestLimits(QStringLiteral("12V"), QStringLiteral("2.5A"));
    QVERIFY(!s.requests().outputToggleRequested);
    QVERIFY(!s.requests().limitsApplyRequested);
    const qsizetype from = f.supply.received().size();
    QCoro::waitFor(s.ChangeRange(2));
    QCoro::waitFor(s.RecallPreset(1, LockedControl::PresetRecall));
    QSignalSpy ticks(&s, &SupplySession::tickDone);
    QVERIFY(QTest::qWaitFor([&] { return ticks.count() >= 2; }, kSequenceMs));
    QCOMPARE(WithoutPolls(f.linesFrom(from)), QStringList());
    s.locks().hold(LockHolder::StepProgram, false);
    QVERIFY(s.outputTakesClicks());
}

void TestModelSingleRequests::rangeChangeIdentifiesAgain()
{
    SingleSessionFixture f;
    QVERIFY(f.open());
    QVERIFY(f.loadAndIdentify());
    SupplySession& s = *f.session;
    QSignalSpy identified(&s, &SupplySession::identified);
    const qsizetype from = f.supply.received().size();
    QCoro::waitFor(s.ChangeRange(2));
    QCOMPARE(identified.count(), 1);
    QCOMPARE(f.linesFrom(from), (QStringList{QStringLiteral("SCHA2"), QStringLiteral("GALL")}));
    QCOMPARE(s.identity().ratedV, 36.0f);
    QCOMPARE(s.identity().rangeIndex, QStringLiteral("2"));
    QVERIFY(s.TimerGETD().isActive());
}

void TestModelSingleRequests::presetRecallReadsAllThree()
{
    SingleSessionFixture f;
    QVERIFY(f.open());
    for (int i = 0; i < 3; ++i) {
        f.supply.model().setPresetVolts(i, 2.0f + i);
        f.supply.model().setPresetAmps(i, 0.5f + i);
    }
    QVERIFY(f.loadAndIdentify());
    SupplySession& s = *f.session;
    QSignalSpy read(&s, &SupplySession::presetRead);
    const qsizetype from = f.supply.received().size();
    QCoro::waitFor(s.RecallPreset(1, LockedControl::PresetRecall));
    QCOMPARE(f.linesFrom(from), (QStringList{QStringLiteral("SABC1"), QStringLiteral("GETS0"), QStringLiteral("GETS1"),
                                             QStringLiteral("GETS2")}));
    QCOMPARE(s.presetIndex(), QStringLiteral("1"));
    QCOMPARE(read.count(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(read[i].at(0).toInt(), i);
        QCOMPARE(read[i].at(1).toFloat(), 2.0f + i);
        QCOMPARE(read[i].at(2).toFloat(), 0.5f + i);
    }
    QCOMPARE(s.identity().presetTable[2][0], 4.0f);
}

// The shut-down stops the poll, drops the setpoint requests and says
// goodbye; nothing is sent after it.
void TestModelSingleRequests::goodbyeEndsTheSession()
{
    SingleSessionFixture f;
    QVERIFY(f.open());
    QVERIFY(f.loadAndIdentify());
    SupplySession& s = *f.session;
    QSignalSpy cleared(&s, &SupplySession::setpointsCleared);
    s.TimerGETD().stop();
    QVERIFY(s.requestSetpoint(0, QStringLiteral("5V")));
    QCoro::waitFor(s.shutDown());
    QVERIFY(s.unloading());
    QVERIFY(!s.TimerGETD().isActive());
    QCOMPARE(cleared.count(), 1);
    QVERIFY(!s.requests().setpointPending[0]);
    QCOMPARE(WithoutPolls(f.supply.received()).last(), QStringLiteral("ENDS"));
    const qsizetype after = f.supply.received().size();
    QTest::qWait(700);
    QCOMPARE(f.supply.received().size(), after);
}

QTEST_GUILESS_MAIN(TestModelSingleRequests)
#include "test_model_single_requests.moc"
