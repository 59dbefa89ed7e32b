// The "Data Log" tab driven through its real widgets on the offscreen
// platform, over a data logger on a session whose readout the test writes:
// sampling with an injected clock, the interval change and its question,
// the scale combos and the chart views.
#include "single/log/data_log_tab.h"

#include "session_fixture.h"
#include "single/session/data_logger.h"

#include "ui/prompter.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

namespace {

const QString changeQuestion = QStringLiteral(
    "To change sampling time NOW\nWill erase existing sampled data !\n\nAre you sure you want to do it ?");

} // namespace

class TestLogTab : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void ticksFillTheLogWithReadings();
    void tickWhileNotConnectedChangesNothing();
    void markerLeavesAfterAFullLog();
    void realTimerSamplesAtTheChosenInterval();
    void intervalChangeAsks();
    void sameIntervalAsksNothing();
    void scaleResetOnIdentification();
    void scaleCombosThroughKeys();
    void scaleLabelsShownWhole_data();
    void scaleLabelsShownWhole();
    void chartShowsCurvesOnlyOnItsTab();
    void viewsAndDescriptions();
    void followsChangesMadeOnTheLogger();

private:
    template <class T>
    T* child(const QString& name)
    {
        T* w = tab->findChild<T*>(name);
        if (!w)
            qFatal("no control %s", qPrintable(name));
        return w;
    }
    // The reading the logger samples, as a poll tick leaves it.
    void polled(double volts, double amps) { sim->session->readoutForTest().validReading(volts, amps, true); }
    // Two failed polls in a row: the reading is lost.
    void lost()
    {
        sim->session->readoutForTest().invalidReading(false);
        sim->session->readoutForTest().invalidReading(false);
    }
    ScriptedPrompter* prompter = nullptr;
    std::unique_ptr<SessionOnSim> sim;
    std::unique_ptr<DataLogger> logger;
    DataLogTab* tab = nullptr;
    double clock = 0.0;
};

void TestLogTab::init()
{
    auto p = std::make_unique<ScriptedPrompter>();
    prompter = p.get();
    Prompter::install(std::move(p));
    sim = std::make_unique<SessionOnSim>();
    QVERIFY(sim->openSession());
    sim->session->identity().connected = true;
    clock = 1000.0;
    logger = std::make_unique<DataLogger>(sim->session);
    logger->setClock([this] { return clock; });
    tab = new DataLogTab(*logger);
    tab->resize(1000, 500);
}

void TestLogTab::cleanup()
{
    delete tab;
    tab = nullptr;
    logger.reset();
    if (sim)
        sim->closeSession();
    sim.reset();
    Prompter::install(nullptr);
}

void TestLogTab::ticksFillTheLogWithReadings()
{
    logger->restartSampling();
    QTimer* timer = logger->samplingTimer();
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), InitialSamplingPeriodMs);
    QCOMPARE(logger->schedule().startSecond(), 1000);

    // Before the first poll: samples without a reading.
    clock = 1005.0;
    logger->TimerPVC_Timer();
    QCOMPARE(logger->data().LiveLog[0].voltage, LogNoReading);
    QCOMPARE(logger->data().LiveLog[0].current, LogNoReading);
    QCOMPARE(timer->interval(), 2900); // late: 5 s after the start, due at once

    const double volts[] = {12.34, 12.35, -1, 5.00};
    const double amps[] = {1.234, 1.240, -1, 2.000};
    for (int n = 0; n < 4; ++n) {
        if (volts[n] < 0)
            lost();
        else
            polled(volts[n], amps[n]);
        clock += 2.9;
        logger->TimerPVC_Timer();
    }
    const LogBuffer& log = logger->data().LiveLog;
    QCOMPARE(log.dataCount(), 5);
    QCOMPARE(log[0].voltage, 5.0f);
    QCOMPARE(log[0].power(), 10.0f);
    QCOMPARE(log[1].voltage, -1.0f); // failed polls stay in their place
    QCOMPARE(log[2].current, 1.24f);
    QCOMPARE(log[3].voltage, 12.34f);
    QCOMPARE(log[4].voltage, LogNoReading);
    QCOMPARE(logger->schedule().sampleCount(), 5);

    // On schedule the period is the full interval.
    clock = 1000.0 + 5 * 3.0 - 0.05;
    logger->TimerPVC_Timer();
    QCOMPARE(timer->interval(), 3000);

    // A new identification starts a new recording and hides the old one.
    logger->restartSampling();
    QCOMPARE(logger->data().LiveLog.dataCount(), 0);
    QCOMPARE(logger->schedule().sampleCount(), 0);
    QCOMPARE(timer->interval(), 3000); // a running timer keeps its period
    logger->stopSampling();
    QVERIFY(!timer->isActive());
}

void TestLogTab::tickWhileNotConnectedChangesNothing()
{
    logger->restartSampling();
    polled(3.00, 0.100);
    logger->TimerPVC_Timer();
    logger->TimerPVC_Timer();
    const LogBuffer before = logger->data().LiveLog;
    const int period = logger->samplingTimer()->interval();
    const int count = logger->schedule().sampleCount();

    sim->session->identity().connected = false;
    polled(9.99, 0.100);
    clock += 100.0;
    logger->TimerPVC_Timer();
    QVERIFY(std::memcmp(before.data(), logger->data().LiveLog.data(), sizeof(LogSample) * LogCapacity) == 0);
    QCOMPARE(logger->samplingTimer()->interval(), period);
    QCOMPARE(logger->schedule().sampleCount(), count);
}

void TestLogTab::markerLeavesAfterAFullLog()
{
    logger->restartSampling();
    for (int n = 1; n <= LogCapacity; ++n) {
        polled(n * 0.01, 0.500);
        clock += 3.0;
        logger->TimerPVC_Timer();
        if (n == LogCapacity - 1) {
            QCOMPARE(logger->data().LiveLog.dataCount(), LogCapacity - 1);
            QVERIFY(logger->data().LiveLog[LogCapacity - 1].isEnd());
        }
    }
    const LogBuffer& log = logger->data().LiveLog;
    QCOMPARE(log.dataCount(), LogCapacity);
    QCOMPARE(log[0].voltage, 18.01f);
    QCOMPARE(log[LogCapacity - 1].voltage, 0.01f);
    polled(20.00, 0.500);
    logger->TimerPVC_Timer();
    QCOMPARE(log[LogCapacity - 1].voltage, 0.02f); // the oldest fell off
}

void TestLogTab::realTimerSamplesAtTheChosenInterval()
{
    // The real monotonic clock and the real timer at the shortest interval.
    logger->setClock(nullptr);
    polled(7.50, 0.250);
    logger->restartSampling();
    tab->findChild<QComboBox*>(QStringLiteral("CboAS"))->setCurrentIndex(0); // "0.5S"
    prompter->setAnswers({Prompter::Answer::Yes});
    QElapsedTimer elapsed;
    elapsed.start();
    QTest::mouseClick(tab->findChild<QPushButton*>(QStringLiteral("Command4")), Qt::LeftButton);
    QCOMPARE(logger->data().SamplingInterval, 0.5f);
    QCOMPARE(logger->samplingTimer()->interval(), 500);
    QTRY_VERIFY_WITH_TIMEOUT(logger->data().LiveLog.dataCount() >= 3, 10000);
    // 500 ms to the first tick, then at least 400 ms per tick.
    QVERIFY2(elapsed.elapsed() >= 1300, qPrintable(QString::number(elapsed.elapsed())));
    QCOMPARE(logger->data().LiveLog[2].voltage, 7.5f);
    QCOMPARE(logger->samplingText(), QStringLiteral("Now Sampling : 0.5S"));
}

void TestLogTab::intervalChangeAsks()
{
    logger->restartSampling();
    polled(1.00, 1.000);
    for (int n = 0; n < 4; ++n)
        logger->TimerPVC_Timer();
    QSignalSpy texts(logger.get(), &DataLogger::samplingTextChanged);
    auto* cbo = child<QComboBox>("CboAS");
    auto* apply = child<QPushButton>("Command4");
    QCOMPARE(cbo->currentText(), QStringLiteral("3S"));
    QCOMPARE(apply->text(), QStringLiteral("Apply"));

    // No: interval and samples stay, the list keeps the new entry.
    cbo->setCurrentIndex(1); // "1S"
    prompter->setAnswers({Prompter::Answer::No});
    QTest::mouseClick(apply, Qt::LeftButton);
    QCOMPARE(prompter->asked().size(), 1);
    QCOMPARE(prompter->asked()[0].kind, QStringLiteral("question"));
    QCOMPARE(prompter->asked()[0].text, changeQuestion);
    QCOMPARE(logger->data().SamplingInterval, 3.0f);
    QCOMPARE(logger->data().LiveLog.dataCount(), 4);
    QCOMPARE(cbo->currentText(), QStringLiteral("1S"));
    QCOMPARE(texts.count(), 0);
    QVERIFY(QApplication::overrideCursor() == nullptr);

    // Asked again; Yes erases the log and restarts the schedule.
    clock = 2000.4;
    prompter->setAnswers({Prompter::Answer::Yes});
    QTest::mouseClick(apply, Qt::LeftButton);
    QCOMPARE(prompter->asked().size(), 2);
    QCOMPARE(logger->data().SamplingInterval, 1.0f);
    QCOMPARE(logger->data().LiveLog.dataCount(), 0);
    QCOMPARE(logger->schedule().sampleCount(), 0);
    QCOMPARE(logger->schedule().startSecond(), 2000);
    QCOMPARE(logger->samplingTimer()->interval(), 1000);
    QCOMPARE(texts.count(), 1);
    QCOMPARE(texts.at(0).at(0).toString(), QStringLiteral("Now Sampling : 1S"));
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

void TestLogTab::sameIntervalAsksNothing()
{
    logger->restartSampling();
    logger->TimerPVC_Timer();
    const int period = logger->samplingTimer()->interval();
    QTest::mouseClick(tab->findChild<QPushButton*>(QStringLiteral("Command4")), Qt::LeftButton);
    QVERIFY(prompter->asked().isEmpty());
    QCOMPARE(logger->data().LiveLog.dataCount(), 1);
    QCOMPARE(logger->samplingTimer()->interval(), period);
}

void TestLogTab::scaleResetOnIdentification()
{
    const char* names[] = {"CmbVMax", "CmbVMin", "CmbCMax", "CmbCMin", "CmbWMax", "CmbWMin", "CmbTMin", "CmbTLen"};
    for (const char* n : names)
        QVERIFY(!child<QComboBox>(n)->isEnabled()); // usable only once identified

    tab->resetChartScales(true, 27.0f, 3.0f);
    const char* texts[] = {"27V", "0V", "3.0A", "0.0A", "81W", "0W", "0S", "120S"};
    for (int k = 0; k < 8; ++k) {
        QCOMPARE(child<QComboBox>(names[k])->currentText(), QString::fromLatin1(texts[k]));
        QVERIFY(child<QComboBox>(names[k])->isEnabled());
    }
    QCOMPARE(child<QLabel>("PLabV(2)")->text(), QStringLiteral("27.0V"));
    QCOMPARE(child<QLabel>("PLabV(1)")->text(), QStringLiteral("13.5V"));
    QCOMPARE(child<QLabel>("PLabC(2)")->text(), QStringLiteral("3.00A"));
    QCOMPARE(child<QLabel>("PLabW(2)")->text(), QStringLiteral("81.0W"));
    QCOMPARE(child<QLabel>("PLabT(0)")->text(), QStringLiteral("0S"));
    QCOMPARE(child<QLabel>("PLabT(2)")->text(), QStringLiteral("120S"));
    QCOMPARE(child<QComboBox>("CmbVMax")->count(), 12);
    QCOMPARE(child<QComboBox>("CmbTLen")->itemText(7), QStringLiteral("108000S"));

    tab->resetChartScales(false, 0.0f, 0.0f);
    QCOMPARE(child<QComboBox>("CmbVMax")->currentText(), QStringLiteral("40V"));
    QCOMPARE(child<QLabel>("PLabW(2)")->text(), QStringLiteral("200.0W"));
    QCOMPARE(tab->scales().CMax, 5.0f);
    for (const char* n : names)
        QVERIFY(!child<QComboBox>(n)->isEnabled());
}

void TestLogTab::scaleCombosThroughKeys()
{
    tab->show();
    QVERIFY(QTest::qWaitForWindowActive(tab));
    tab->resetChartScales(true, 36.0f, 2.2f);
    auto* vmax = child<QComboBox>("CmbVMax");
    auto* vmin = child<QComboBox>("CmbVMin");
    auto* tlen = child<QComboBox>("CmbTLen");
    auto* tmin = child<QComboBox>("CmbTMin");

    // Typed and Enter: rewritten in its format, stored, labels follow, all selected.
    vmin->setFocus();
    vmin->lineEdit()->selectAll();
    QTest::keyClicks(vmin, "20");
    QTest::keyClick(vmin, Qt::Key_Return);
    QCOMPARE(vmin->currentText(), QStringLiteral("20V"));
    QCOMPARE(tab->scales().VMin, 20.0f);
    QCOMPARE(child<QLabel>("PLabV(0)")->text(), QStringLiteral("20.0V"));
    QCOMPARE(child<QLabel>("PLabV(1)")->text(), QStringLiteral("28.0V"));
    QCOMPARE(vmin->lineEdit()->selectedText(), QStringLiteral("20V"));

    // A list choice below the minimum is corrected.
    vmax->setCurrentIndex(1); // "10V"
    emit vmax->activated(1);
    QCOMPARE(vmax->currentText(), QStringLiteral("21V"));
    QCOMPARE(tab->scales().VMax, 21.0f);
    QCOMPARE(child<QLabel>("PLabV(2)")->text(), QStringLiteral("21.0V"));

    // Hours in T.Len.
    tlen->setFocus();
    tlen->lineEdit()->selectAll();
    QTest::keyClicks(tlen, "2h");
    QTest::keyClick(tlen, Qt::Key_Return);
    QCOMPARE(tlen->currentText(), QStringLiteral("7200S"));
    QCOMPARE(tab->scales().TLeft, 7200);
    QCOMPARE(child<QLabel>("PLabT(2)")->text(), QStringLiteral("7200S"));
    QCOMPARE(child<QLabel>("PLabT(1)")->text(), QStringLiteral("3600S"));

    // Leaving a box rewrites it as well; T.Min moves both window edges.
    tmin->setFocus();
    tmin->lineEdit()->selectAll();
    QTest::keyClicks(tmin, "1m");
    tlen->setFocus();
    QTRY_COMPARE(tmin->currentText(), QStringLiteral("60S"));
    QCOMPARE(tab->scales().TRight, 60);
    QCOMPARE(tab->scales().TLeft, 7260);
    QCOMPARE(child<QLabel>("PLabT(0)")->text(), QStringLiteral("60S"));
    QCOMPARE(tlen->currentText(), QStringLiteral("7200S"));
    QCOMPARE(tlen->count(), 8); // typed entries are not added to the lists

    // A zero span becomes one second.
    tlen->lineEdit()->selectAll();
    QTest::keyClicks(tlen, "0");
    QTest::keyClick(tlen, Qt::Key_Enter);
    QCOMPARE(tlen->currentText(), QStringLiteral("1S"));
    QCOMPARE(tab->scales().TLeft, 61);
}

void TestLogTab::scaleLabelsShownWhole_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::newRow("rated") << QStringLiteral("CmbVMax") << QStringLiteral("36");
    QTest::newRow("hundreds of amps") << QStringLiteral("CmbCMax") << QStringLiteral("123.5");
    QTest::newRow("thousand volts") << QStringLiteral("CmbVMax") << QStringLiteral("1000");
    QTest::newRow("negative volts") << QStringLiteral("CmbVMin") << QStringLiteral("-250");
    QTest::newRow("tens of kilowatts") << QStringLiteral("CmbWMax") << QStringLiteral("25000");
}

void TestLogTab::scaleLabelsShownWhole()
{
    // Every scale label has the room its text needs, beside the chart and
    // clear of the other labels.
    QFETCH(QString, box);
    QFETCH(QString, typed);
    tab->show();
    QVERIFY(QTest::qWaitForWindowExposed(tab));
    tab->resetChartScales(true, 36.0f, 2.2f);
    auto* combo = child<QComboBox>(box);
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo->lineEdit(), typed);
    QTest::keyClick(combo, Qt::Key_Return);
    QList<QLabel*> labels;
    for (const char* set : {"PLabV", "PLabC", "PLabW"})
        for (int k = 0; k < 3; ++k)
            labels << child<QLabel>(QStringLiteral("%1(%2)").arg(QLatin1String(set)).arg(k));
    const QRect chart = child<QWidget>("PP")->geometry();
    const QRect frame = child<QWidget>("Picture1")->rect();
    for (QLabel* l : labels) {
        const QString what = l->objectName() + QLatin1Char(' ') + l->text();
        QVERIFY2(l->fontMetrics().horizontalAdvance(l->text()) <= l->contentsRect().width(), qPrintable(what));
        QVERIFY2(frame.contains(l->geometry()), qPrintable(what));
        QVERIFY2(!l->geometry().intersects(chart), qPrintable(what));
        for (QLabel* other : labels)
            QVERIFY2(other == l || !other->geometry().intersects(l->geometry()),
                     qPrintable(what + QStringLiteral(" over ") + other->objectName()));
    }
}

void TestLogTab::chartShowsCurvesOnlyOnItsTab()
{
    tab->show();
    QVERIFY(QTest::qWaitForWindowExposed(tab));
    tab->resetChartScales(true, 16.0f, 5.0f);
    logger->restartSampling();
    polled(8.00, 1.000); // the middle of 0..16 V
    for (int n = 0; n < 60; ++n)
        logger->TimerPVC_Timer();
    const auto yellowPixels = [this] {
        const QImage img = tab->findChild<LogChartSurface*>()->grab().toImage();
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += img.pixelColor(x, y) == LogVoltageColour;
        return n;
    };
    QCOMPARE(yellowPixels(), 0); // another tab is shown: grid only
    tab->setTabShown(true);
    QVERIFY(yellowPixels() > tab->findChild<LogChartSurface*>()->width() / 2);
    tab->drawLogGrid();
    QCOMPARE(yellowPixels(), 0);
    logger->TimerPVC_Timer();
    QVERIFY(yellowPixels() > 0);
    logger->markNewestNotRead();
    tab->drawLogChart();
    QCOMPARE(yellowPixels(), 0); // the marker at 0 hides the whole log
}

void TestLogTab::viewsAndDescriptions()
{
    auto* now = child<QRadioButton>("Option2(0)");
    auto* logView = child<QRadioButton>("Option2(1)");
    QCOMPARE(now->text(), QStringLiteral("Now"));
    QCOMPARE(logView->text(), QStringLiteral("Log"));
    QVERIFY(now->isChecked());
    QVERIFY(!logView->isEnabled());

    logger->data().LiveLogDescription = "bench run";
    logger->data().LoadedLogDescription = "from file";
    logger->data().LoadedInterval = 2.0f;
    logger->data().LoadedLog[0] = {1.0f, 1.0f};
    logger->showLoadedLog();
    QVERIFY(logView->isChecked());
    QCOMPARE(logger->view(), LogView::Log);
    QCOMPARE(logger->samplingText(), QStringLiteral("Log Sampling : 2S"));

    // Live ticks do not redraw the loaded view's status text.
    logger->restartSampling();
    logger->TimerPVC_Timer();
    QCOMPARE(logger->samplingText(), QStringLiteral("Log Sampling : 2S"));

    QSignalSpy described(tab, &DataLogTab::descriptionShown);
    tab->show();
    QVERIFY(QTest::qWaitForWindowExposed(tab));
    QTest::mouseClick(now, Qt::LeftButton);
    QCOMPARE(logger->samplingText(), QStringLiteral("Now Sampling : 3S"));
    QCOMPARE(described.count(), 1);
    QCOMPARE(described.at(0).at(0).toString(), QStringLiteral("bench run"));

    QTest::mouseClick(logView, Qt::LeftButton);
    QCOMPARE(described.at(1).at(0).toString(), QStringLiteral("from file"));
    tab->selectNow();
    QCOMPARE(logger->view(), LogView::Now);
    QCOMPARE(described.count(), 3);
}

void TestLogTab::followsChangesMadeOnTheLogger()
{
    // A change that does not come through the tab's own controls.
    logger->changeSamplingInterval(10.0f);
    QCOMPARE(tab->findChild<QComboBox*>(QStringLiteral("CboAS"))->currentText(), QStringLiteral("10S"));
    QVERIFY(prompter->asked().isEmpty());
    QTest::mouseClick(tab->findChild<QPushButton*>(QStringLiteral("Command4")), Qt::LeftButton);
    QVERIFY(prompter->asked().isEmpty()); // the list already names the interval

    logger->data().LoadedInterval = 2.0f;
    logger->showLoadedLog();
    QVERIFY(tab->findChild<QRadioButton*>(QStringLiteral("Option2(1)"))->isEnabled());
    QVERIFY(tab->findChild<QRadioButton*>(QStringLiteral("Option2(1)"))->isChecked());
    logger->selectView(LogView::Now);
    QVERIFY(tab->findChild<QRadioButton*>(QStringLiteral("Option2(0)"))->isChecked());
    QCOMPARE(logger->samplingText(), QStringLiteral("Now Sampling : 10S"));
    // The operator's button drives the logger the other way.
    tab->findChild<QRadioButton*>(QStringLiteral("Option2(1)"))->setChecked(true);
    QCOMPARE(logger->view(), LogView::Log);
    QCOMPARE(logger->samplingText(), QStringLiteral("Log Sampling : 2S"));
}

QTEST_MAIN(TestLogTab)
#include "test_log_tab.moc"
