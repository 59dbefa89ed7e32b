// The console's printouts through Toolbar2 button 6: real waveform, step
// and data log tabs over a session identified by the in-process simulated
// supply; the print preview replaced by rendering straight to PDF, which
// pdftotext and pdfinfo read back.
#include <QAction>
#include <QLineEdit>
#include <QLocale>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolBar>
#include <QVBoxLayout>
#include <QtTest>

#include "tests/single/session_fixture.h"
#include "tests/named_control.h"
#include "ui/print_preview.h"
#include "ui/prompter.h"
#include "paint/print_log_chart.h"
#include "paint/print_page.h"
#include "files_fixture.h"
#include "link/closing_signal.h"
#include "sim/sim_udp_supply.h"
#include "single/log/data_log_tab.h"
#include "single/session/data_logger.h"
#include "single/log/print_tables.h"
#include "single/tab_table_access.h"
#include "single/log/toolbar2.h"
#include "store/shared_state.h"
#include "store/store.h"
#include "store/store_location.h"
#include "tests/common/pdf_text.h"
#include "tests/single/console_fixture.h"
#include <QTabWidget>
#include <QToolButton>

namespace {

const QDateTime PrintClock(QDate(2026, 3, 4), QTime(5, 6, 7));

QString stamp(const QDateTime& when)
{
    return QLocale::system().toString(when.date(), QLocale::ShortFormat) + when.time().toString(QStringLiteral(" hh:mm:ss"));
}

int words(const QString& text, const QString& word)
{
    return int(text.count(QRegularExpression(QStringLiteral("\\b%1\\b").arg(word))));
}

QByteArray crlf(const char* lines)
{
    QByteArray b(lines);
    b.replace("\n", "\r\n");
    return b;
}

} // namespace

class TestPrint : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void buttonFollowsTheTab();
    void stepTable();
    void waveformTables();
    void waveformWithoutPeriodKeepsTheHeading();
    void liveLog();
    void loadedLogStampsTheFileTime();
    void savePdfAsksBeforeOverwriting();
    void failedRenderKeepsTheOldFile();
    void consoleButtonPrintsTheShownTab();
    void previewKeepsTheChosenOrientation();
    void printoutsStayOnThePage_data();
    void printoutsStayOnThePage();

private:
    QString path(const QString& name) const { return sim->dir.filePath(name); }
    // Presses button 6 with tab `tab` shown; the PDF the preview would show.
    QString print(int tab);
    void setWaveform(const char* dwell);

    // The store, the simulated supply and the session's link to it.
    std::unique_ptr<SessionOnSim> sim;
    SessionPtr session;
    std::unique_ptr<DataLogger> logger;
    std::unique_ptr<WaveformProgram> program;
    std::unique_ptr<QWidget> window;
    WaveformTab* waveform = nullptr;
    StepTab* steps = nullptr;
    DataLogTab* dataLog = nullptr;
    QLineEdit* location = nullptr;
    QLineEdit* description = nullptr;
    QToolBar* toolbar = nullptr;
    FileActions* actions = nullptr;
    ScriptedPrompter* prompter = nullptr;
    int shownTab = 0;
    QList<PrintJob> jobs;
};

void TestPrint::init()
{
    sim = std::make_unique<SessionOnSim>();
    QVERIFY(sim->openSession());
    session = sim->session;

    window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    toolbar = BuildToolbar2(window.get());
    location = new QLineEdit(QStringLiteral("bench 4"), window.get());
    description = new QLineEdit(QStringLiteral("soak test"), window.get());
    program = std::make_unique<WaveformProgram>(session);
    waveform = new WaveformTab(*program, window.get());
    steps = new StepTab(*new StepRunner(session, *sim->store, window.get()), window.get());
    logger = std::make_unique<DataLogger>(session);
    dataLog = new DataLogTab(*logger, window.get());
    for (QWidget* w : {static_cast<QWidget*>(toolbar), static_cast<QWidget*>(location),
                       static_cast<QWidget*>(description), static_cast<QWidget*>(waveform),
                       static_cast<QWidget*>(steps), static_cast<QWidget*>(dataLog)})
        layout->addWidget(w);
    QVERIFY(steps->runner().load());
    QVERIFY(QCoro::waitFor(session->ConnectSupply()));
    program->fillFromIdentification(true);
    dataLog->resetChartScales(true, session->identity().ratedV, session->identity().ratedC);

    auto p = std::make_unique<ScriptedPrompter>();
    prompter = p.get();
    Prompter::install(std::move(p));
    actions = new FileActions(window.get());
    ConsoleTextAccess texts;
    texts.ipText = [this] { return session->link().udp().localIp(); };
    texts.location = [this] { return location->text(); };
    texts.description = [this] { return description->text(); };
    texts.setLocation = [this](const QString& t) { location->setText(t); };
    texts.setDescription = [this](const QString& t) { description->setText(t); };
    actions->setConsoleTexts(texts);
    actions->setDataLogTab(dataLog);
    ConnectWaveformTable(actions, waveform, [this] { return session->identity().ratedV; });
    ConnectStepTable(actions, steps);
    actions->attachToolbar(toolbar, [this] { return shownTab; });
    actions->printActions()->setClock([] { return PrintClock; });
    jobs.clear();
    SetPrintPreviewHook([this](QWidget*, const PrintJob& job) { jobs.append(job); });
    window->show();
}

void TestPrint::cleanup()
{
    SetPrintPreviewHook({});
    Prompter::install(nullptr);
    CloseSession(session);
    window.reset();
    logger.reset();
    program.reset();
    session.reset();
    sim.reset();
}

QString TestPrint::print(int tab)
{
    shownTab = tab;
    actions->refreshButtons();
    const int before = int(jobs.size());
    QAction* button = Toolbar2Button(toolbar, 6);
    if (!button || !button->isEnabled())
        return QString();
    button->trigger();
    if (jobs.size() != before + 1)
        return QString();
    const QString pdf = path(QStringLiteral("tab%1-%2.pdf").arg(tab).arg(before));
    QString reason;
    if (!RenderPdf(jobs.back(), pdf, &reason))
        qWarning("render failed: %s", qPrintable(reason));
    return pdf;
}

void TestPrint::setWaveform(const char* dwell)
{
    WaveformTables t = program->tables();
    t.presets[5] = QStringLiteral("12.5");
    t.presets[6] = QStringLiteral("5");
    t.presets[7] = QStringLiteral("8");
    for (int i = 9; i <= 11; ++i)
        t.presets[std::size_t(i)] = QString::fromLatin1(dwell);
    for (int k = 0; k < 6; ++k)
        t.transits[std::size_t(6 + k)] = QString::number(k + 1);
    program->setTables(t, QStringLiteral("B-C"));
}

void TestPrint::buttonFollowsTheTab()
{
    QAction* button = Toolbar2Button(toolbar, 6);
    QVERIFY(button);
    QCOMPARE(button->toolTip(), QStringLiteral("Print Tabel"));
    for (int tab = 0; tab <= 4; ++tab) {
        shownTab = tab;
        actions->refreshButtons();
        QCOMPARE(button->isEnabled(), tab == 0 || tab == 2 || tab == 3);
    }
    // A click on a tab without a table prints nothing.
    actions->Toolbar2_ButtonClick(6, 1);
    QVERIFY(jobs.isEmpty());
    actions->Toolbar2_ButtonClick(6, 2);
    QCOMPARE(jobs.size(), 1);
    QCOMPARE(jobs[0].title, QStringLiteral("External Timed Program"));
    QCOMPARE(jobs[0].proposedPdf, QStringLiteral("ETP-20260304-050607.pdf"));
}

void TestPrint::stepTable()
{
    QVERIFY(steps->replaceSteps(FromFileSteps(SampleSteps()), QStringLiteral("3")));
    const QString pdf = print(2);
    QVERIFY(!pdf.isEmpty());
    QCOMPARE(PdfPages(pdf), 1);
    const QString text = PdfText(pdf);
    for (const char* expected : {"Description:", "soak test", "Location: bench 4", "Running Cycle : 3", "Step",
                                 "Voltage", "Current", "Minute", "Second", "Output", "12.5", "1.25", "0.50", "30"})
        QVERIFY2(text.contains(QLatin1String(expected)), expected);
    QVERIFY(text.contains(QStringLiteral("Print Time: ") + stamp(PrintClock)));
    // The markers print as words: steps 1 and 3 on, step 2 off.
    QCOMPARE(words(text, QStringLiteral("On")), 2);
    QVERIFY2(words(text, QStringLiteral("Off")) == 1, qPrintable(text));
    // All twenty rows are on the page.
    QVERIFY(QRegularExpression(QStringLiteral("^\\s*20\\s*$"), QRegularExpression::MultilineOption).match(text).hasMatch());
}

void TestPrint::waveformTables()
{
    setWaveform("10");
    const QString pdf = print(0);
    QVERIFY(!pdf.isEmpty());
    QCOMPARE(PdfPages(pdf), 1);
    const QString text = PdfText(pdf);
    for (const char* expected : {"Description:", "soak test", "Location: bench 4", "Setting Func. A,B,C",
                                 "Setting Transit Time", "Voltage(V)", "Time(S)", "12.5", "A-B", "C-B",
                                 "Run: B-C", "Period: 20S"})
        QVERIFY2(text.contains(QLatin1String(expected)), expected);
    QVERIFY(text.contains(QStringLiteral("Print Time: ") + stamp(PrintClock)));
    // The preview: the origin "0V", the preset levels and the point times.
    for (const char* expected : {"0V", "5V", "8V", "0S", "10S", "20S"})
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(QLatin1String(expected)))), expected);
}

void TestPrint::waveformWithoutPeriodKeepsTheHeading()
{
    setWaveform("0");
    QCOMPARE(program->model().period, 0);
    const QString pdf = print(0);
    QVERIFY(!pdf.isEmpty());
    QCOMPARE(PdfPages(pdf), 1);
    const QString text = PdfText(pdf);
    QVERIFY(text.contains(QStringLiteral("Description:")));
    QVERIFY(text.contains(QStringLiteral("Setting Transit Time")));
    QVERIFY(text.contains(QStringLiteral("Period: 0S")));
    QVERIFY(!text.contains(QRegularExpression(QStringLiteral("\\b0V\\b"))));
    // And the rule itself: a period or a scale of 0 has no preview.
    WaveformPrintContent c;
    c.draw = [](QPainter&, const QSizeF&) {};
    c.period = 20;
    c.uvl = 0;
    QVERIFY(!WaveformPreviewPrintable(c));
    c.uvl = 30;
    QVERIFY(WaveformPreviewPrintable(c));
}

void TestPrint::liveLog()
{
    DataLogData& data = logger->data();
    data.SamplingInterval = 3;
    for (int i = 0; i < LogCapacity; ++i)
        data.LiveLog[i] = {10.0f + float(i % 7), 1.5f};
    const QString pdf = print(3);
    QVERIFY(!pdf.isEmpty());
    QCOMPARE(PdfPages(pdf), 1);
    const QString text = PdfText(pdf);
    for (const char* expected : {"Log Description:", "soak test", "Location: bench 4", "Sampling Time: 3S", "Voltage",
                                 "Current", "Watt", "0.0V", "0S", "120S"})
        QVERIFY2(text.contains(QLatin1String(expected)), expected);
    QVERIFY(text.contains(QStringLiteral("Now Time: ") + stamp(PrintClock)));
    QVERIFY(!text.contains(QStringLiteral("Log Time:")));
}

void TestPrint::loadedLogStampsTheFileTime()
{
    const QString file = path(QStringLiteral("run.csv"));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(crlf("Type:,KRN_LOG\nIP:,127.0.0.1\nLocation:,cold room\nDescription:,night run\nSampling:,0.5S\n"
                     "Time(S),Voltage(mV),Current(mA)\n0,12000,1500\n0.5,12100,1500\n1,12200,1400\n"));
    }
    const QDateTime written(QDate(2025, 11, 30), QTime(22, 15, 9));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(written, QFileDevice::FileModificationTime));
    }
    prompter->setFileNames({file});
    QCoro::waitFor(actions->OpenTableFile(3));
    QCOMPARE(logger->view(), LogView::Log);
    const QString pdf = print(3);
    QVERIFY(!pdf.isEmpty());
    const QString text = PdfText(pdf);
    QVERIFY(text.contains(QStringLiteral("Log Time: ") + stamp(written)));
    QVERIFY(text.contains(QStringLiteral("Print Time: ") + stamp(PrintClock)));
    QVERIFY(text.contains(QStringLiteral("Sampling Time: 0.5S")));
    QVERIFY(text.contains(QStringLiteral("night run")));
    QVERIFY(text.contains(QStringLiteral("Location: cold room")));
    QVERIFY(!text.contains(QStringLiteral("Now Time:")));
}

void TestPrint::savePdfAsksBeforeOverwriting()
{
    QVERIFY(steps->replaceSteps(FromFileSteps(SampleSteps()), QStringLiteral("1")));
    const PrintJob job = actions->printActions()->job(2);
    QVERIFY(job.render);
    const QString target = path(QStringLiteral("steps.pdf"));
    QFile old(target);
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
    old.close();

    // The name without its extension; the file exists: No keeps it.
    prompter->setFileNames({path(QStringLiteral("steps"))});
    prompter->setAnswers({Prompter::Answer::No});
    QCoro::waitFor(SavePrintoutPdf(QPointer<QWidget>(window.get()), job));
    QCOMPARE(prompter->texts(QStringLiteral("question")), QStringList{QStringLiteral("File 'steps.pdf' already exist. Overwrte it ?")});
    QCOMPARE(QFileInfo(target).size(), 3);

    // Yes writes the printout.
    prompter->setFileNames({target});
    prompter->setAnswers({Prompter::Answer::Yes});
    QCoro::waitFor(SavePrintoutPdf(QPointer<QWidget>(window.get()), job));
    QCOMPARE(PdfPages(target), 1);
    QVERIFY(PdfText(target).contains(QStringLiteral("Running Cycle : 1")));

    // A folder that does not exist: the operator is told.
    prompter->setFileNames({path(QStringLiteral("missing/steps.pdf"))});
    QCoro::waitFor(SavePrintoutPdf(QPointer<QWidget>(window.get()), job));
    QCOMPARE(prompter->texts(QStringLiteral("notice")).size(), 1);
    QVERIFY(prompter->texts(QStringLiteral("notice")).first().contains(QStringLiteral("could not be written")));
}

void TestPrint::failedRenderKeepsTheOldFile()
{
    const QString target = path(QStringLiteral("keep.pdf"));
    QFile old(target);
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
    old.close();
    PrintJob job;
    job.render = [](QPagedPaintDevice&) { return false; };
    QString reason;
    QVERIFY(!RenderPdf(job, target, &reason));
    QVERIFY(!reason.isEmpty());
    QCOMPARE(QFileInfo(target).size(), 3);
}

void TestPrint::consoleButtonPrintsTheShownTab()
{
    SimUdpSupply console;
    QVERIFY(console.listen());
    console.model().setPresetVolts(0, 12.0f);
    console.model().setLoadOhms(10.0);
    ConsoleFixture f;
    QVERIFY(f.openStore(console.port()));
    QVERIFY(f.startAndIdentify());
    MainFrm* c = f.console;
    QVERIFY(c->connected());
    for (int i = 0; i < 3; ++i)
        c->model().dataLogger().TimerPVC_Timer();
    NamedControl<QLineEdit>(c, QStringLiteral("TextLocation"))->setText(QStringLiteral("Rack 4"));
    auto* print = c->findChild<QToolButton*>(QStringLiteral("Toolbar2(6)"));
    QVERIFY(print);
    NamedControl<QTabWidget>(c, QStringLiteral("Tab1"))->setCurrentIndex(1);
    QVERIFY(!print->isEnabled());
    NamedControl<QTabWidget>(c, QStringLiteral("Tab1"))->setCurrentIndex(3);
    QVERIFY(print->isEnabled());
    QTest::mouseClick(print, Qt::LeftButton);
    QCOMPARE(jobs.size(), 1);
    QCOMPARE(jobs[0].title, QStringLiteral("Data Log"));
    const QString pdf = path(QStringLiteral("console.pdf"));
    QVERIFY(RenderPdf(jobs[0], pdf));
    const QString text = PdfText(pdf);
    QVERIFY(text.contains(QStringLiteral("Location: Rack 4")));
    QVERIFY(text.contains(QStringLiteral("Sampling Time: 3S")));
    QVERIFY(text.contains(QStringLiteral("Now Time: ")));
    // The console keeps polling while a preview would be up.
    QVERIFY(c->session().TimerGETD().isActive());
    QVERIFY(f.closeConsole());
}

void TestPrint::previewKeepsTheChosenOrientation()
{
    // The real preview: its orientation buttons, Portrait, then its "Save PDF".
    DataLogData& data = logger->data();
    data.SamplingInterval = 3;
    for (int i = 0; i < LogCapacity; ++i)
        data.LiveLog[i] = {10.0f + float(i % 7), 1.5f};
    SetPrintPreviewHook({});
    actions->Toolbar2_ButtonClick(6, 3);
    auto* dialog = window->findChild<QPrintPreviewDialog*>(QStringLiteral("PrintPreview"));
    QVERIFY(dialog);
    QAction* portrait = nullptr;
    QAction* landscape = nullptr;
    QAction* savePdf = nullptr;
    for (QAction* a : dialog->findChildren<QAction*>()) {
        if (a->text() == QLatin1String("Portrait"))
            portrait = a;
        if (a->text() == QLatin1String("Landscape"))
            landscape = a;
        if (a->objectName() == QLatin1String("SavePdf"))
            savePdf = a;
    }
    QVERIFY(portrait && landscape && savePdf);
    // The buttons start on the landscape page the printout starts on.
    QVERIFY(landscape->isChecked());
    QVERIFY(!portrait->isChecked());
    portrait->trigger();
    const QString pdf = path(QStringLiteral("portrait.pdf"));
    prompter->setFileNames({pdf});
    savePdf->trigger();
    QTRY_VERIFY(QFileInfo::exists(pdf));
    dialog->close();
    const PdfLayout layout = PdfWords(pdf);
    QCOMPARE(layout.pages.size(), 1);
    QVERIFY(layout.pages[0].width() < layout.pages[0].height());
    const QString faults = PdfLayoutFaults(layout, 5);
    QVERIFY2(faults.isEmpty(), qPrintable(faults));
    const QString words = layout.pageText(1);
    // The oldest grid line's age too: the chart is whole.
    const QString oldest = QString::number(dataLog->scales().TLeft) + QLatin1Char('S');
    for (const QString& expected : {QStringLiteral("Sampling Time: 3S"), QStringLiteral("Now Time:"), oldest,
                                    QStringLiteral("0S"), QStringLiteral("Watt")})
        QVERIFY2(words.contains(expected), qPrintable(expected));
}

void TestPrint::printoutsStayOnThePage_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("view"); // the data log's view: "now" or "log"
    QTest::addColumn<int>("orientation");
    for (const auto& [orientation, name] :
         {std::pair{QPageLayout::Landscape, "landscape"}, std::pair{QPageLayout::Portrait, "portrait"}}) {
        QTest::addRow("step table, %s", name) << 2 << QString() << int(orientation);
        QTest::addRow("waveform tables, %s", name) << 0 << QString() << int(orientation);
        QTest::addRow("live log, %s", name) << 3 << QStringLiteral("now") << int(orientation);
        QTest::addRow("loaded log, %s", name) << 3 << QStringLiteral("log") << int(orientation);
    }
}

void TestPrint::printoutsStayOnThePage()
{
    // The page the preview hands to the printout after a click on its
    // orientation buttons (or the print dialog's), the longest description
    // the box takes, a full location box, and values from a file far beyond
    // any supply's.
    QFETCH(int, tab);
    QFETCH(QString, view);
    QFETCH(int, orientation);
    QString longText;
    while (longText.size() < 255)
        longText += QStringLiteral("Burn-in of rack W ");
    description->setText(longText.left(255));
    location->setText(QStringLiteral("WWWWWWWWWWWWWWWWWWWW"));
    const QString steps = path(QStringLiteral("huge.csv"));
    {
        QFile f(steps);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(crlf("Type:,KRN_ETP\nIP:,\nLocation:,\nDescription:,\nCycle:,999\n"
                     "Step,Voltage(mV),Current(mA),Minute,Second,Output\n"
                     "1,1e38,1e38,9999,59,On\n2,-1e38,5000,1,0,Off\n"));
    }
    prompter->setFileNames({steps});
    QCoro::waitFor(actions->OpenTableFile(2));
    QVERIFY(prompter->texts(QStringLiteral("notice")).isEmpty());
    description->setText(longText.left(255));
    location->setText(QStringLiteral("WWWWWWWWWWWWWWWWWWWW"));
    setWaveform("600");
    DataLogData& data = logger->data();
    data.SamplingInterval = 3;
    for (int i = 0; i < LogCapacity; ++i)
        data.LiveLog[i] = {10.0f + float(i % 7), 1.5f};
    if (view == QLatin1String("log")) {
        data.LoadedLog = data.LiveLog;
        data.LoadedInterval = 0.5f;
        logger->showLoadedLog();
        description->setText(longText.left(255));
    }

    shownTab = tab;
    actions->refreshButtons();
    Toolbar2Button(toolbar, 6)->trigger();
    QCOMPARE(jobs.size(), 1);
    QPageLayout page = PrintPageLayout();
    page.setOrientation(QPageLayout::Orientation(orientation));
    const QString pdf = path(QStringLiteral("page.pdf"));
    QString reason;
    QVERIFY2(RenderPdf(jobs[0], pdf, &reason, page), qPrintable(reason));
    const PdfLayout layout = PdfWords(pdf);
    QVERIFY(!layout.pages.isEmpty());
    QCOMPARE(layout.pages[0].width() > layout.pages[0].height(), orientation == QPageLayout::Landscape);
    // The waveform preview draws its own labels below y 76 mm.
    const QRectF preview = tab == 0 ? QRectF(0, 5 + 76, 1000, 1000) : QRectF();
    const QString faults = PdfLayoutFaults(layout, 5, preview);
    QVERIFY2(faults.isEmpty(), qPrintable(faults));

    // Nothing is lost from the page: the heading, the stamps, the newest
    // and the oldest grid line of the chart, the labels on both sides.
    const QString words = layout.pageText(1);
    QVERIFY2(words.contains(QStringLiteral("Burn-in of rack")), qPrintable(words));
    QVERIFY(words.contains(QStringLiteral("Location:")));
    QVERIFY(words.contains(QStringLiteral("Time: ") + stamp(PrintClock)));
    if (tab == 2) {
        QVERIFY2(words.contains(QStringLiteral("Running Cycle : 999")), qPrintable(words));
        QVERIFY(words.contains(QStringLiteral("999.9")));
        QVERIFY(words.contains(QStringLiteral("-999.9")));
    }
    if (tab == 3) {
        const bool live = view == QLatin1String("now");
        QVERIFY2(words.contains(live ? QStringLiteral("Sampling Time: 3S") : QStringLiteral("Sampling Time: 0.5S")),
                 qPrintable(words));
        QVERIFY(words.contains(live ? QStringLiteral("Now Time:") : QStringLiteral("Log Time:")));
        for (const QString& label : {QStringLiteral("0S"), QStringLiteral("Watt")})
            QVERIFY2(words.contains(label), qPrintable(label));
        QVERIFY(QRegularExpression(QStringLiteral("\\b\\d+\\.\\d\\dA\\b")).match(words).hasMatch());
        QVERIFY(QRegularExpression(QStringLiteral("\\b\\d+\\.\\dW\\b")).match(words).hasMatch());
        // The description above the chart ends where the chart's frame ends.
        const QSizeF sheet = layout.pages[0];
        const QRectF frame = SingleLogPrintFrame(sheet.width() - 10, sheet.height() - 10).translated(5, 5);
        for (const PdfWord& word : layout.words)
            if (word.page == 1 && word.box.top() < 5 + 12) // the description: 10 mm down, the label 13
                QVERIFY2(word.box.right() <= frame.right() + 0.3, qPrintable(word.text));
    }
}

QTEST_MAIN(TestPrint)
#include "test_print.moc"
