// Renders the main window and the single-supply console on each of its tabs,
// connected to an in-process simulated supply, to PNG files.
//   krn-screenshots OUTDIR            (run with QT_QPA_PLATFORM=offscreen;
//                                      QT_SCALE_FACTOR=2 for 200 %)
#include <QApplication>
#include <QScreen>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QMdiSubWindow>
#include <QAction>
#include <QPointer>
#include <QProcess>
#include <QRandomGenerator>
#include <QPushButton>
#include <QToolBar>

#include <cmath>
#include <memory>
#include <vector>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include "alarms/alarm_engine.h"
#include "alarms/login_name.h"
#include "app/alarm_rules_dialog.h"
#include "app/alarmfrm.h"
#include "common/bench_events.h"
#include "ui/print_preview.h"
#include "history/history_chart_view.h"
#include "history/historyfrm.h"
#include "record/record_schema.h"
#include "record/record_writer.h"
#include "app/mdifrm.h"
#include "app/programfrm.h"
#include "multi/session/slot_supply.h"
#include "programs/bench_programs.h"
#include "multi/multifrm.h"
#include "multi/outputfrm.h"
#include "store/record_set.h"
#include "sim/sim_udp_supply.h"
#include "single/log/data_log_tab.h"
#include "single/log/print_tables.h"
#include "single/log/toolbar2.h"
#include "single/waveform/waveform_drawing.h"
#include "single/mainfrm.h"
#include "single/steps/step_tab.h"
#include "single/waveform/waveform_tab.h"
#include "store/settings.h"
#include "store/shared_state.h"
#include "store/store.h"
#include "store/store_location.h"

namespace {
void pump(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool save(QWidget* w, const QString& path)
{
    const bool ok = w->grab().save(path);
    QTextStream(stdout) << (ok ? "wrote " : "FAILED ") << path << "\n";
    return ok;
}
// A printout as PDF and, through pdftoppm, as PNG.
void savePrintout(const PrintJob& job, const QString& outDir, const QString& name)
{
    const QString pdf = outDir + QLatin1Char('/') + name + QStringLiteral(".pdf");
    QString reason;
    const bool ok = RenderPdf(job, pdf, &reason);
    QTextStream(stdout) << (ok ? "wrote " : "FAILED ") << pdf << (ok ? QString() : QStringLiteral(": ") + reason) << "\n";
    if (!ok)
        return;
    QProcess png;
    png.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"),
                                           QStringLiteral("-singlefile"), pdf, outDir + QLatin1Char('/') + name});
    const bool pngOk = png.waitForFinished(30000) && png.exitCode() == 0;
    QTextStream(stdout) << (pngOk ? "wrote " : "FAILED (pdftoppm) ") << outDir << '/' << name << ".png\n";
}

// A waveform printout made of the pure parts, for a console whose waveform
// tab is not connected to printing.
PrintJob standInWaveformJob()
{
    WaveformFileTables t;
    t.voltageRow = {QStringLiteral("Voltage(V)"), QStringLiteral("12"), QStringLiteral("5"), QStringLiteral("20")};
    t.timeRow = {QStringLiteral("Time(S)"), QStringLiteral("10"), QStringLiteral("8"), QStringLiteral("5")};
    t.transitTimes = {QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("1"),
                      QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("2")};
    t.run = QStringLiteral("A-B");
    WaveformTables tables = WaveformTables::withTitles();
    for (int c = 1; c < 4; ++c) {
        tables.presets[std::size_t(4 + c)] = t.voltageRow[std::size_t(c)];
        tables.presets[std::size_t(8 + c)] = t.timeRow[std::size_t(c)];
    }
    for (int k = 0; k < 6; ++k)
        tables.transits[std::size_t(6 + k)] = t.transitTimes[std::size_t(k)];
    PreviewPicture picture;
    picture.connected = true;
    picture.uvl = 30;
    picture.model = RecomputeWaveform(tables, t.run);
    picture.scale = ScalePreview(picture.model.period, picture.uvl, true);
    WaveformPrintContent content{t, picture.model.period, picture.uvl,
                                 [picture](QPainter& p, const QSizeF& size) {
                                     DrawPreview(p, size.toSize(), picture, PreviewColours{});
                                 }};
    const TableFileHeader header{QStringLiteral("127.0.0.1"), QStringLiteral("bench 1"), QStringLiteral("ramp test")};
    const QDateTime now = QDateTime::currentDateTime();
    return {QStringLiteral("Wave Form Generator"), QStringLiteral("WFG.pdf"),
            [header, content, now](QPagedPaintDevice& d) { return PrintWaveTable(d, header, content, now); }};
}

// The waveform tab with the preview of each pair of CmbSW.
void shootWaveformPairs(MainFrm* console, const QString& outDir)
{
    console->findChild<QTabWidget*>(QStringLiteral("Tab1"))->setCurrentIndex(0);
    auto* pairs = console->findChild<WaveformTab*>() ? console->findChild<WaveformTab*>()->findChild<QComboBox*>(QStringLiteral("CmbSW")) : nullptr;
    if (!pairs) {
        QTextStream(stdout) << "FAILED: no waveform tab\n";
        return;
    }
    for (int i = 0; i < pairs->count(); ++i) {
        pairs->setCurrentIndex(i);
        pump(150);
        QString name = pairs->itemText(i);
        name.replace(QLatin1Char('-'), QLatin1Char('_'));
        save(console->findChild<WaveformTab*>(), outDir + QStringLiteral("/waveform_%1.png").arg(name));
    }
    pairs->setCurrentIndex(0);
}

// The step tab with a three-step program (the last voltage above the UVL,
// so it is marked red), idle and then running.
void shootStepProgram(MainFrm* console, const QString& outDir)
{
    StepTab* tab = console->findChild<StepTab*>();
    if (!tab || tab->steps().size() < 3) {
        QTextStream(stdout) << "FAILED: no step table\n";
        return;
    }
    console->findChild<QTabWidget*>(QStringLiteral("Tab1"))->setCurrentIndex(2);
    StepRows rows = tab->steps();
    const float over = console->identity().upperVoltageLimit + 5;
    const char* cells[3][5] = {{"5.0", "1.00", "0", "20", " "}, {"2.5", "0.50", "1", "30", "\t"}, {"", "2.00", "0", "10", " "}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 5; ++c)
            rows[r][c + 1] = QLatin1String(cells[r][c]);
    rows[2][VoltageColumn] = FormatStepCell(VoltageColumn, over);
    tab->replaceSteps(rows, QStringLiteral("2"));
    pump(200);
    save(console->window(), outDir + QStringLiteral("/console_tab2_steps_program.png"));
    tab->findChild<QPushButton*>(QStringLiteral("CmdRunStop"))->click();
    pump(2500);
    save(console->window(), outDir + QStringLiteral("/console_tab2_steps_running.png"));
    tab->findChild<QPushButton*>(QStringLiteral("CmdRunStop"))->click();
    pump(200);
}

// Toolbar2 button 6 on the waveform, step and data log tabs, the preview
// replaced by writing each printout to a file.
void shootPrintouts(MainFrm* console, const QString& outDir)
{
    QList<PrintJob> jobs;
    SetPrintPreviewHook([&jobs](QWidget*, const PrintJob& job) { jobs.append(job); });
    const std::pair<int, const char*> tabs[] = {{0, "print_tab0_waveform"}, {2, "print_tab2_steps"},
                                                {3, "print_tab3_datalog"}};
    for (const auto& [tab, name] : tabs) {
        console->findChild<QTabWidget*>(QStringLiteral("Tab1"))->setCurrentIndex(tab);
        pump(100);
        jobs.clear();
        QAction* print = Toolbar2Button(console->findChild<QToolBar*>(QStringLiteral("Toolbar2")), 6);
        if (print && print->isEnabled())
            print->trigger();
        if (jobs.isEmpty() && tab == 0) {
            QTextStream(stdout) << "the console's waveform tab does not print yet: a stand-in waveform\n";
            jobs.append(standInWaveformJob());
        }
        if (jobs.isEmpty()) {
            QTextStream(stdout) << "no printout on tab " << tab << "\n";
            continue;
        }
        savePrintout(jobs.front(), outDir, QLatin1String(name));
    }
    SetPrintPreviewHook({});
    // The real preview of the data log, as the operator sees it.
    QAction* print = Toolbar2Button(console->findChild<QToolBar*>(QStringLiteral("Toolbar2")), 6);
    if (print && print->isEnabled()) {
        print->trigger();
        pump(1500);
        if (auto* preview = console->window()->findChild<QDialog*>(QStringLiteral("PrintPreview"))) {
            preview->resize(1000, 760);
            pump(800);
            save(preview, outDir + QStringLiteral("/print_preview.png"));
            preview->close();
            pump(200);
        } else {
            QTextStream(stdout) << "FAILED: no print preview\n";
        }
    }
}

// The alarms on the multi console: a latched over-voltage and a power rule
// that one supply breaks, and a link lost after 5 s for the silent one;
// their red panels; the alarm list once the over-voltage is acknowledged
// and the silent supply is back; and the rules dialog.
void shootAlarms(Store& store, AlarmEngine& engine, MultiFrm* multi, SimUdpSupply& silent, const QString& outDir)
{
    QList<AlarmRule> rules;
    for (AlarmRule r : engine.rules()) {
        if (r.kind == AlarmKind::LinkLost)
            r.forSeconds = 5;
        rules.append(r);
    }
    AlarmRule over;
    over.name = QStringLiteral("over-voltage");
    over.kind = AlarmKind::VoltageHigh;
    over.limit = 10;
    over.debounce = 2;
    over.latching = true;
    over.severity = AlarmSeverity::Critical;
    AlarmRule hot;
    hot.name = QStringLiteral("power");
    hot.kind = AlarmKind::PowerHigh;
    hot.limit = 10;
    rules << over << hot;
    engine.setRules(rules);
    multi->showDigitsAndLogView();
    pump(9000); // two passes
    save(multi, outDir + QStringLiteral("/multi_alarm_panels.png"));
    for (const Alarm& a : engine.alarms())
        if (a.rule.name == QLatin1String("over-voltage"))
            engine.acknowledge(a.id, LoginName(), BenchNowMs());
    silent.faults().silent = false;
    pump(4500);
    auto* list = new AlarmFrm(engine);
    list->setAttribute(Qt::WA_DeleteOnClose);
    list->show();
    pump(300);
    save(list, outDir + QStringLiteral("/alarm_list.png"));
    list->close();
    auto* dialog = new AlarmRulesFrm(store, engine);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    pump(300);
    save(dialog, outDir + QStringLiteral("/alarm_rules.png"));
    dialog->close();
}

// The single console while its supply does not answer: the link state over
// the LCD and on the status bar; then the supply is back.
void shootLinkState(QWidget* window, SimUdpSupply& supply, const QString& outDir)
{
    supply.faults().silent = true;
    pump(4500);
    save(window, outDir + QStringLiteral("/console_link_state.png"));
    supply.faults().silent = false;
    pump(1500);
}

// The multi-supply console on its own against eight simulated supplies on
// roster ports (16-bit, below the ephemeral range), each reading differently.
// The bench program window running a program on three of the multi
// console's supplies, at 1280 x 860 (its half at twice the scale).
void shootProgramWindow(MultiFrm* multi, const QString& outDir)
{
    static const QByteArray text = R"({
  "name": "ageing 3 x 12 V",
  "supplies": ["slot-00", "slot-01", "slot-02"],
  "lockstep": true,
  "repeat": 2,
  "on_stop": "off",
  "steps": [
    {"voltage": 2.0, "current": 0.5, "output": true, "hold_s": 2},
    {"voltage": 12.0, "ramp_s": 60},
    {"hold_s": 1800},
    {"until": {"current_below": 0.2}, "timeout_s": 300, "on_timeout": "next"},
    {"output": false, "hold_s": 10}
  ]
}
)";
    BenchEvents events;
    BenchPrograms::Hooks hooks;
    hooks.supplies = [multi] {
        QList<Supply*> out;
        for (int k = 0; k < 3; ++k)
            out << &multi->session().supply(k);
        return out;
    };
    BenchPrograms programs(&events, hooks);
    ProgramFrm frm(programs);
    const qreal scale = qApp->primaryScreen() ? qApp->primaryScreen()->devicePixelRatio() : 1.0;
    frm.resize(QSize(1280, 860) / scale);
    frm.show();
    if (!frm.showText(text, QStringLiteral("ageing.json")) || !programs.loadText(text, QStringLiteral("ageing.json")).isEmpty()) {
        QTextStream(stdout) << "FAILED: the program window's program\n";
        return;
    }
    if (auto* run = frm.findChild<QPushButton*>(QStringLiteral("CmdRun")))
        run->click();
    pump(6000); // into the ramp
    const QString suffix = scale > 1 ? QStringLiteral("_200") : QString();
    save(&frm, outDir + QStringLiteral("/program_window%1.png").arg(suffix));
    programs.stop(QStringLiteral("screenshots"));
    pump(1500);
}

int shootMultiConsole(Store& store, SharedState& shared, const QString& outDir)
{
    std::vector<std::unique_ptr<SimUdpSupply>> supplies;
    int port = 21000;
    for (int k = 0; k < 8; ++k) {
        auto s = std::make_unique<SimUdpSupply>();
        while (port < 32767 && !s->listen(QHostAddress::LocalHost, quint16(port)))
            ++port;
        s->model().setRange(k % 3);
        s->model().setPresetVolts(0, 2.5f + 1.5f * float(k));
        s->model().setLoadOhms(4.0 + k);
        RecordSet& roster = store.multiPs();
        if (roster.findFirst({{QStringLiteral("ID"), QStringLiteral("%1").arg(k, 2, 10, QLatin1Char('0'))}})) {
            roster.edit();
            roster.setField(QStringLiteral("Remote_IP"), QStringLiteral("127.0.0.1"));
            roster.setField(QStringLiteral("Remote_Port"), port);
            roster.setField(QStringLiteral("Location"), QStringLiteral("Bench %1").arg(k + 1));
            roster.setField(QStringLiteral("Description"), QStringLiteral("Burn-in rack %1").arg(k / 4 + 1));
            roster.setField(QStringLiteral("Connect"), true);
            roster.setField(QStringLiteral("Visible"), true);
            roster.setField(QStringLiteral("MaxT"), 60);
            roster.update();
        }
        ++port;
        supplies.push_back(std::move(s));
    }
    ClosingSignal closing;
    auto* multi = new MultiFrm(store, shared, &closing);
    multi->session().setLocalPort(0);
    multi->resize(1280, 800);
    multi->show();
    multi->startLoad();
    QElapsedTimer waited;
    waited.start();
    while (!multi->isLoaded() && waited.elapsed() < 8000)
        pump(50);
    // A few passes so the thumbnails have curves; a load step on two supplies.
    multi->samplePeriodBox()->setCurrentIndex(0);
    multi->samplePeriodChosen();
    pump(5000);
    supplies[2]->model().setLoadOhms(1.5);
    supplies[5]->faults().silent = true;
    pump(9000);
    save(multi, outDir + QStringLiteral("/multi_log.png"));
    shootProgramWindow(multi, outDir);
    multi->showDigitsView();
    pump(300);
    save(multi, outDir + QStringLiteral("/multi_digits.png"));
    multi->showDigitsAndLogView();
    multi->selectSupply(2);
    pump(300);
    save(multi, outDir + QStringLiteral("/multi_digits_and_log.png"));
    multi->showSingleView();
    pump(300);
    save(multi, outDir + QStringLiteral("/multi_single_view.png"));
    multi->showMultiView();
    multi->findChild<QAction*>(QStringLiteral("Toolbar1Button(9)"))->trigger();
    pump(300);
    save(multi, outDir + QStringLiteral("/multi_connect_setup.png"));
    multi->findChild<QAction*>(QStringLiteral("Toolbar1Button(9)"))->trigger();
    multi->findChild<QAction*>(QStringLiteral("Toolbar1Button(10)"))->trigger();
    pump(300);
    save(multi, outDir + QStringLiteral("/multi_thumbnail_setup.png"));
    multi->findChild<QAction*>(QStringLiteral("Toolbar1Button(10)"))->trigger();
    multi->saveLogClicked();
    pump(300);
    if (OutPutFrm* dialog = multi->groupDialog()) {
        dialog->FGrid_Click(0, 3);
        dialog->FGrid_Click(2, 3);
        dialog->findChild<QLineEdit*>(QStringLiteral("TextTableName"))->setText(QStringLiteral("NightShift"));
        pump(200);
        save(dialog, outDir + QStringLiteral("/multi_group_dialog.png"));
        dialog->reject();
    }
    pump(300);
    // The group printout of three picked supplies (action 17).
    QList<PrintJob> jobs;
    SetPrintPreviewHook([&jobs](QWidget*, const PrintJob& job) { jobs.append(job); });
    multi->printLogClicked();
    pump(300);
    if (OutPutFrm* dialog = multi->groupDialog()) {
        for (int row : {0, 2, 5})
            dialog->FGrid_Click(row, 3);
        dialog->findChild<QPushButton*>(QStringLiteral("CmdOK"))->click();
    }
    pump(600);
    SetPrintPreviewHook({});
    if (!jobs.isEmpty())
        savePrintout(jobs.front(), outDir, QStringLiteral("print_multi_group_log"));
    else
        QTextStream(stdout) << "FAILED: no group printout\n";
    shootAlarms(store, *shared.alarms, multi, *supplies[5], outDir);
    QPointer<MultiFrm> guard(multi);
    multi->requestUnload();
    waited.restart();
    while (guard && waited.elapsed() < 5000)
        pump(50);
    return 0;
}

// A week of four supplies, one reading each every 10 s, with output
// switching, setpoint changes, step rows, an alarm, a link lost for 20 min
// and a one-reading current spike: what the history window shows.
bool writeSyntheticWeek(const QString& folder, qint64 start)
{
    constexpr qint64 kMinute = 60'000, kHour = 60 * kMinute, kDay = 24 * kHour;
    RecordWriter writer(folder, QStringLiteral("demo bench"));
    QRandomGenerator rng(7);
    const qint64 lostFrom = start + 4 * kDay + 14 * kHour, lostTo = lostFrom + 20 * kMinute;
    const qint64 spike = start + 2 * kDay + 9 * kHour + 30 * kMinute;
    for (int s = 0; s < 4; ++s) {
        const QString name = SlotSupplyName(s);
        writer.describe({name, QStringLiteral("127.0.0.1:%1").arg(14011 + s), QStringLiteral("rack 1"),
                         QStringLiteral("soak %1").arg(s + 1), 36, 2.2});
        double volts = 6 + 4 * s;
        for (qint64 t = start; t < start + 7 * kDay; t += 10'000) {
            const qint64 inDay = (t - start) % kDay;
            // Every supply's output is off from 01:00 to 03:00 on the third night.
            const bool off = t >= start + 2 * kDay + kHour && t < start + 2 * kDay + 3 * kHour;
            if (inDay == 8 * kHour) {
                volts = 6 + 4 * s + 2 * ((t - start) / kDay % 3);
                writer.addEvent({name, t, QStringLiteral("setpoint"), QStringLiteral("volts=%1 preset=0").arg(volts)});
            }
            if (s == 1 && inDay % (4 * kHour) == 0)
                writer.addEvent({name, t, QStringLiteral("step"), QStringLiteral("row=%1").arg(inDay / (4 * kHour) + 1)});
            const double load = 0.6 + 0.25 * std::sin(double(inDay) / kDay * 2 * M_PI + s) + rng.bounded(20) / 1000.0;
            double amps = off ? 0 : std::round(std::min(2.2, volts / 10 * load) * 1000) / 1000;
            if (s == 2 && t == spike)
                amps = 2.15;
            const bool answered = !(s == 3 && t >= lostFrom && t < lostTo);
            writer.addReading({name, t, off ? 0 : volts, amps, answered});
        }
        writer.addEvent({name, start + 2 * kDay + kHour, QStringLiteral("output"), QStringLiteral("on=0")});
        writer.addEvent({name, start + 2 * kDay + 3 * kHour, QStringLiteral("output"), QStringLiteral("on=1")});
    }
    writer.addEvent({SlotSupplyName(3), lostFrom, QStringLiteral("link_lost"), QStringLiteral("after=3 polls")});
    writer.addEvent({SlotSupplyName(3), lostTo, QStringLiteral("link_found"), QString()});
    writer.addEvent({SlotSupplyName(2), spike, QStringLiteral("alarm_raised"), QStringLiteral("rule=current_above limit=2")});
    return bool(writer.close());
}

// Shows a window at the main window's default size (1280 x 800, or its half
// at twice the scale); the pictures' name suffix for the scale.
QString showAtMainWindowSize(QWidget& window)
{
    const qreal scale = qApp->primaryScreen() ? qApp->primaryScreen()->devicePixelRatio() : 1.0;
    window.resize(QSize(1280, 760) / scale);
    window.show();
    return scale > 1 ? QStringLiteral("_200") : QString();
}

// Draws the history window until nothing it shows is still being read.
void settleHistory(HistoryFrm& history)
{
    for (int round = 0; round < 40; ++round) {
        pump(100);
        history.chart()->grab();
        history.model().readoutText();
        if (!history.model().isReading())
            break;
    }
    pump(100);
}

// The history window over the synthetic week: the whole week with two
// cursors a day apart, and the afternoon of the lost link.
void shootHistory(const QString& outDir)
{
    constexpr qint64 kHour = 3'600'000, kDay = 24 * kHour;
    QTemporaryDir dir;
    const qint64 start = LocalDayStartMs(QDate::currentDate().addDays(-7));
    if (!writeSyntheticWeek(dir.path(), start)) {
        QTextStream(stdout) << "FAILED: the synthetic week could not be written\n";
        return;
    }
    // Each picture once everything it shows was read.
    HistoryFrm history(dir.path());
    const QString suffix = showAtMainWindowSize(history);
    HistoryModel& model = history.model();
    auto settle = [&] { settleHistory(history); };
    settle();
    model.applyPreset(RangePreset::WholeRecording);
    model.setCursor(HistoryModel::Cursor::A, start + 2 * kDay + 12 * kHour);
    model.setCursor(HistoryModel::Cursor::B, start + 3 * kDay + 12 * kHour);
    settle();
    save(&history, outDir + QStringLiteral("/history_week%1.png").arg(suffix));
    model.setView({start + 4 * kDay + 13 * kHour, start + 4 * kDay + 16 * kHour});
    model.setCursor(HistoryModel::Cursor::A, start + 4 * kDay + 13 * kHour + 30 * 60'000);
    model.setCursor(HistoryModel::Cursor::B, start + 4 * kDay + 15 * kHour + 30 * 60'000);
    settle();
    save(&history, outDir + QStringLiteral("/history_lost_link%1.png").arg(suffix));
}

// A full bench of 32 supplies over three hours, all switched off at once
// for ten minutes: the legend's "+N more", 32 colours and the shared marks.
void shootFullBench(const QString& outDir)
{
    constexpr qint64 kMinute = 60'000, kHour = 60 * kMinute;
    QTemporaryDir dir;
    const qint64 start = LocalDayStartMs(QDate::currentDate().addDays(-1)) + 9 * kHour;
    const qint64 offAt = start + 90 * kMinute, onAt = offAt + 10 * kMinute;
    {
        RecordWriter writer(dir.path(), QStringLiteral("demo bench"));
        for (int s = 0; s < 32; ++s) {
            const QString name = SlotSupplyName(s);
            for (qint64 t = start; t < start + 3 * kHour; t += 5000) {
                const bool off = t >= offAt && t < onAt;
                const double volts = 2 + s * 0.9;
                writer.addReading({name, t, off ? 0 : volts, off ? 0 : 0.2 + 0.05 * s, true});
            }
            writer.addEvent({name, offAt, QStringLiteral("output"), QStringLiteral("on=0")});
            writer.addEvent({name, onAt, QStringLiteral("output"), QStringLiteral("on=1")});
        }
        writer.addEvent({SlotSupplyName(5), offAt, QStringLiteral("alarm_raised"), QStringLiteral("rule=voltage_below limit=1")});
        if (!writer.close()) {
            QTextStream(stdout) << "FAILED: the full bench could not be written\n";
            return;
        }
    }
    HistoryFrm history(dir.path());
    const QString suffix = showAtMainWindowSize(history);
    HistoryModel& model = history.model();
    QStringList all;
    for (int s = 0; s < 32; ++s)
        all << SlotSupplyName(s);
    model.setShownSupplies(all);
    model.applyRange({start, start + 3 * kHour});
    settleHistory(history);
    save(&history, outDir + QStringLiteral("/history_full_bench%1.png").arg(suffix));
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KRN Control"));
    const QString outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(outDir);

    SimUdpSupply supply;
    if (!supply.listen()) {
        QTextStream(stderr) << "cannot start the simulated supply\n";
        return 1;
    }
    supply.model().setOutputOn(true);

    QTemporaryDir storeDir;
    OpenStoreResult opened = OpenStore(storeDir.path(), QLatin1String(DefaultStorePassword));
    if (!opened.store) {
        QTextStream(stderr) << opened.error << "\n";
        return 1;
    }
    Store& store = *opened.store;
    WriteSetting(store.sys(), QStringLiteral("Remote_IP"), QStringLiteral("127.0.0.1"));
    WriteSetting(store.sys(), QStringLiteral("Remote_Port"), QString::number(supply.port()));
    WriteSetting(store.sys(), QStringLiteral("Local_IP"), QStringLiteral("127.0.0.1"));
    WriteSetting(store.sys(), QStringLiteral("Local_port"), QStringLiteral("0"));

    SharedState shared;
    MDIFrm window(store, shared);
    window.show();
    pump(200);
    save(&window, outDir + QStringLiteral("/main_window.png"));
    shootHistory(outDir);
    shootFullBench(outDir);

    window.findChild<QAction*>(QStringLiteral("MnuSC_S"))->trigger();
    MainFrm* console = window.singleConsole();
    QElapsedTimer waited;
    waited.start();
    while (console && !console->connected() && waited.elapsed() < 5000)
        pump(50);
    if (auto* sub = qobject_cast<QMdiSubWindow*>(console->parentWidget()))
        sub->showMaximized();
    pump(8000); // live readings and a few log samples

    const char* names[5] = {"tab0_waveform", "tab1", "tab2_steps", "tab3_datalog", "tab4_setting"};
    for (int i : {0, 2, 3, 4}) {
        console->findChild<QTabWidget*>(QStringLiteral("Tab1"))->setCurrentIndex(i);
        pump(400);
        save(&window, outDir + QStringLiteral("/console_%1.png").arg(QLatin1String(names[i])));
    }
    shootWaveformPairs(console, outDir);
    shootStepProgram(console, outDir);
    shootPrintouts(console, outDir);
    console->findChild<QTabWidget*>(QStringLiteral("Tab1"))->setCurrentIndex(3);
    shootLinkState(&window, supply, outDir);
    return shootMultiConsole(store, shared, outDir);
}
