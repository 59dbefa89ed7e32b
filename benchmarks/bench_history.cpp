// The history window over a synthetic recording (krn-record-synth, through
// the recorder's writer), 1, 4 and 32 supplies, spans of 1 h, 24 h, 7 d and
// the whole recording:
//   - a frame: one drawing at 1600 x 900 on the window's thread right after
//     a pan or zoom (reads run on the reading thread; the frame draws what
//     is there), and the fill-in: from the pan until every block it added
//     was read and drawn;
//   - a cursor move: the readout at once, and until its figures are in;
//   - beside each, the same rows read with plain SQLite (prepared SELECTs
//     of the readings or tier rows the view shows, straight from the files);
//   - a refresh (Follow live) and the memory the process holds.
// Medians of several runs; printed, never a pass or fail.
//   bench_history [--dir DIR]    a week of one reading a second (made there
//                                once; default bench-history-week/ in the build)
//   bench_history --year DIR     a year of files instead (made with
//                                krn-record-synth DIR --days 365 --period-ms 60000)
//   bench_history --memory DIR   only the window's memory on DIR's whole recording
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "common/bench_events.h"
#include "history/historyfrm.h"
#include "history/history_chart_view.h"
#include "history/model/day_file_set.h"
#include "history/model/history_chart.h"
#include "history/model/history_model.h"
#include "record/record_schema.h"
#include "store/sql.h"

namespace {

constexpr qint64 kHour = 3'600'000;
constexpr qint64 kDay = 24 * kHour;
constexpr int kRuns = 9;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double ms(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

bool makeWeek(const QString& folder)
{
    if (!DayFilesIn(folder).isEmpty())
        return true;
    std::printf("writing the synthetic week into %s (once) ...\n", qPrintable(folder));
    std::fflush(stdout);
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QStringLiteral(KRN_RECORD_SYNTH), {folder, QStringLiteral("--days"), QStringLiteral("7"),
                                               QStringLiteral("--supplies"), QStringLiteral("32"),
                                               QStringLiteral("--flush-seconds"), QStringLiteral("600")});
    return p.waitForFinished(-1) && p.exitCode() == 0;
}

QStringList slotNames(int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i)
        names.append(SlotSupplyName(i));
    return names;
}

// Lets the reading thread's results in until nothing is being read.
void settle(HistoryModel& model)
{
    while (model.isReading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    QCoreApplication::processEvents();
}

const bool kAllShown[3] = {true, true, true};

// One frame as the chart draws it: the envelope from what is there, the
// marks, the painting.
void draw(HistoryModel& model, QImage& image)
{
    const ChartLayout layout = LayoutChart(QRectF(image.rect()), kAllShown);
    ChartContent c;
    c.envelope = &model.envelope(PlotColumns(layout));
    c.marks = &model.marks();
    for (const SupplyEnvelope& s : c.envelope->supplies)
        c.colours.push_back(model.supplyColour(s.supply));
    c.cursorA = model.cursor(HistoryModel::Cursor::A);
    c.cursorB = model.cursor(HistoryModel::Cursor::B);
    c.reading = model.isReading();
    QPainter p(&image);
    PaintHistoryChart(p, QRectF(image.rect()), c);
}

// Draws until everything the view needs was read and drawn.
void drawSettled(HistoryModel& model, QImage& image)
{
    for (int round = 0; round < 50; ++round) {
        draw(model, image);
        if (!model.isReading())
            return;
        settle(model);
    }
}

// The rows the view shows, read with plain SQLite: each file's readings (or
// tier rows) of each supply in the span, one prepared SELECT a supply.
double plainSqlite(const QString& folder, int supplies, TimeSpan span, int tier, qint64* rows = nullptr)
{
    QElapsedTimer t;
    t.start();
    qint64 n = 0;
    static volatile qint64 sink = 0;
    for (const QString& path : DayFilesIn(folder)) {
        const qint64 day = LocalDayStartMs(DayOfFileName(QFileInfo(path).fileName()));
        if (day - kDay >= span.to || day + 2 * kDay <= span.from)
            continue;
        Database db;
        if (!db.open(path, Database::OpenMode::ReadOnly))
            continue;
        Statement ids(db, QStringLiteral("SELECT id FROM supplies WHERE name = ?"));
        Statement s(db, tier == 0 ? QStringLiteral("SELECT time, mv, ma, status FROM readings WHERE supply = ?"
                                                   " AND time >= ? AND time < ? ORDER BY time")
                                  : QStringLiteral("SELECT start, n, missed, mv_min, mv_sum, mv_max, ma_min, ma_sum,"
                                                   " ma_max FROM tiers WHERE tier = ? AND supply = ? AND start >= ?"
                                                   " AND start < ? ORDER BY start"));
        for (int i = 0; i < supplies; ++i) {
            ids.reset();
            ids.bind(1, SlotSupplyName(i));
            if (ids.step() != Statement::Step::Row)
                continue;
            s.reset();
            int k = 1;
            if (tier > 0)
                s.bindInt64(k++, tier);
            s.bindInt64(k++, ids.columnInt64(0));
            s.bindInt64(k++, span.from);
            s.bindInt64(k++, span.to);
            while (s.step() == Statement::Step::Row) {
                sink = sink + s.columnInt64(0) + s.columnInt64(1) + s.columnInt64(2);
                ++n;
            }
        }
    }
    if (rows)
        *rows = n;
    return ms(t);
}

// The tier (0: the readings) the chart reads for a span at 1600 columns.
int chartTier(TimeSpan span, int supplies, const QString& folder)
{
    const ChartLayout layout = LayoutChart(QRectF(0, 0, 1600, 900), kAllShown);
    ChartEnvelope env;
    ReadEnvelope(folder, slotNames(supplies), span, PlotColumns(layout), env);
    return env.tierSeconds;
}

qint64 residentKb(const char* field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

struct SpanCase {
    const char* name;
    qint64 length; // 0: the whole recording
};

void runFolder(const QString& folder, const std::vector<SpanCase>& spans, const std::vector<int>& supplyCounts)
{
    DayFileSet files(folder);
    files.refresh();
    const TimeSpan recorded = files.recorded();
    if (recorded.isEmpty()) {
        std::fprintf(stderr, "bench_history: nothing recorded in %s\n", qPrintable(folder));
        return;
    }
    const qint64 end = recorded.to;
    std::printf("\nrecording: %s, %d files, %.1f days\n", qPrintable(folder), int(files.files().size()),
                double(recorded.length()) / kDay);
    auto spanOf = [&](const SpanCase& c) {
        return c.length ? TimeSpan{end - c.length, end} : recorded;
    };

    std::printf("\nframe after a pan or zoom at 1600 x 900 (goal 16 ms) | fill-in until drawn complete | plain SQLite"
                " reading the same rows, median ms:\n");
    std::printf("%-9s %-6s %10s %10s %10s %12s\n", "supplies", "span", "frame", "fill-in", "sqlite", "tier");
    for (int supplies : supplyCounts)
        for (const SpanCase& c : spans) {
            const TimeSpan span = spanOf(c);
            HistoryModel model(folder);
            model.setShownSupplies(slotNames(supplies));
            model.applyRange(span);
            QImage image(1600, 900, QImage::Format_ARGB32_Premultiplied);
            drawSettled(model, image);
            std::vector<double> frame, fill, plain;
            for (int run = 0; run < kRuns; ++run) {
                QElapsedTimer t;
                t.start();
                // Alternately a pan of a tenth and a zoom about the middle.
                if (run % 2 == 0)
                    model.panBy((run % 4 == 0 ? -1 : 1) * span.length() / 10);
                else
                    model.zoomAbout(model.view().from + model.view().length() / 2, run % 4 == 1 ? 0.8 : 1.25);
                draw(model, image);
                frame.push_back(ms(t));
                drawSettled(model, image);
                fill.push_back(ms(t));
            }
            const int tier = chartTier(model.view(), supplies, folder);
            for (int run = 0; run < 3; ++run)
                plain.push_back(plainSqlite(folder, supplies, model.view(), tier));
            std::printf("%-9d %-6s %10.2f %10.2f %10.2f %12s\n", supplies, c.name, median(frame), median(fill),
                        median(plain), tier ? qPrintable(QStringLiteral("%1 s windows").arg(tier)) : "readings");
            std::fflush(stdout);
        }

    std::printf("\ncursor move: readout at once (goal 5 ms) | until its figures are in | plain SQLite reading the"
                " readings between the cursors, median ms:\n");
    std::printf("%-9s %-6s %10s %10s %10s\n", "supplies", "apart", "readout", "complete", "sqlite");
    for (int supplies : supplyCounts)
        for (const SpanCase& c : spans) {
            const TimeSpan span = spanOf(c);
            HistoryModel model(folder);
            model.setShownSupplies(slotNames(supplies));
            model.applyRange(span);
            const qint64 a = span.from + 7'777;
            model.setCursor(HistoryModel::Cursor::A, a);
            model.readoutText();
            settle(model);
            std::vector<double> now, complete;
            for (int run = 0; run < kRuns; ++run) {
                // One pixel of the view further each time.
                const qint64 b = span.to - 1 - 13'001 - run * (span.length() / 1600);
                QElapsedTimer t;
                t.start();
                model.setCursor(HistoryModel::Cursor::B, b);
                QString text = model.readoutText();
                now.push_back(ms(t));
                for (int round = 0; round < 50 && model.isReading(); ++round) {
                    settle(model);
                    text = model.readoutText();
                }
                complete.push_back(ms(t));
                if (text.isEmpty())
                    std::printf("?");
            }
            const double plain = plainSqlite(folder, supplies, {a, span.to - 13'001}, c.length && c.length <= kDay ? 0 : 60);
            std::printf("%-9d %-6s %10.2f %10.2f %10.2f%s\n", supplies, c.name, median(now), median(complete), plain,
                        c.length && c.length <= kDay ? "" : "  (sqlite: 1 min windows)");
            std::fflush(stdout);
        }

    // Follow live: one refresh of a 1 h view at the recording's end.
    {
        HistoryModel model(folder);
        model.setShownSupplies(slotNames(32));
        model.setClock([end] { return end; });
        model.applyRange({end - kHour, end});
        QImage image(1600, 900, QImage::Format_ARGB32_Premultiplied);
        drawSettled(model, image);
        std::vector<double> refresh;
        for (int run = 0; run < kRuns; ++run) {
            QElapsedTimer t;
            t.start();
            model.refresh();
            drawSettled(model, image);
            refresh.push_back(ms(t));
        }
        std::printf("\nrefresh (Follow live) of 1 h of 32 supplies, read and drawn: median %.2f ms at %d files\n",
                    median(refresh), int(files.files().size()));
    }
    // The whole recording of 32 supplies drawn, a cursor pair placed.
    {
        HistoryModel model(folder);
        model.setShownSupplies(slotNames(32));
        model.applyRange(recorded);
        QImage image(1600, 900, QImage::Format_ARGB32_Premultiplied);
        QElapsedTimer t;
        t.start();
        drawSettled(model, image);
        const double first = ms(t);
        model.setCursor(HistoryModel::Cursor::A, recorded.from + recorded.length() / 3);
        model.setCursor(HistoryModel::Cursor::B, recorded.from + recorded.length() * 2 / 3);
        model.readoutText();
        settle(model);
        model.readoutText();
        std::printf("whole recording, 32 supplies: first drawing read and drawn in %.1f ms; memory now %lld kB"
                    " resident (peak %lld kB), cache %.1f MB in %d blocks\n",
                    first, residentKb("VmRSS:"), residentKb("VmHWM:"), double(model.cache().bytes()) / 1e6,
                    int(model.cache().count()));
    }
}

// The window itself on the whole recording of 32 supplies, drawn and with a
// cursor pair, nothing else in the process: what it holds.
void memoryOfTheWindow(const QString& folder)
{
    const qint64 before = residentKb("VmRSS:");
    HistoryFrm window(folder);
    window.resize(1280, 760);
    window.show();
    HistoryModel& model = window.model();
    model.setShownSupplies(slotNames(32));
    model.applyPreset(RangePreset::WholeRecording);
    QElapsedTimer t;
    t.start();
    for (int round = 0; round < 100; ++round) {
        window.chart()->grab();
        model.readoutText();
        if (!model.isReading())
            break;
        settle(model);
    }
    const TimeSpan view = model.view();
    model.setCursor(HistoryModel::Cursor::A, view.from + view.length() / 3);
    model.setCursor(HistoryModel::Cursor::B, view.from + view.length() * 2 / 3);
    for (int round = 0; round < 100; ++round) {
        window.chart()->grab();
        model.readoutText();
        if (!model.isReading())
            break;
        settle(model);
    }
    std::printf("\nthe window on the whole recording (%s), 32 supplies, cursors placed, all read in %.0f ms:\n"
                "  resident %lld kB (peak %lld kB; %lld kB before the window), cache %.1f MB in %d blocks\n",
                qPrintable(folder), ms(t), residentKb("VmRSS:"), residentKb("VmHWM:"), before,
                double(model.cache().bytes()) / 1e6, int(model.cache().count()));
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    QString week = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("bench-history-week"));
    QString year, memory;
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--dir"))
            week = args[i + 1];
        else if (args[i] == QLatin1String("--year"))
            year = args[i + 1];
        else if (args[i] == QLatin1String("--memory"))
            memory = args[i + 1];
    }
    if (!memory.isEmpty()) {
        memoryOfTheWindow(memory);
        return 0;
    }
    // One recording a run, so the memory figures are that recording's.
    if (!year.isEmpty()) {
        runFolder(year, {{"1 h", kHour}, {"24 h", kDay}, {"7 d", 7 * kDay}, {"year", 0}}, {32});
        return 0;
    }
    if (!makeWeek(week)) {
        std::fprintf(stderr, "bench_history: the synthetic week could not be written\n");
        return 1;
    }
    runFolder(week, {{"1 h", kHour}, {"24 h", kDay}, {"7 d", 0}}, {1, 4, 32});
    return 0;
}
