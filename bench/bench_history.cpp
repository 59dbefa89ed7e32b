// The history window over a synthetic week of 32 supplies (one reading of
// each a second, written by krn-record-synth through the recorder's writer):
//   - opening the window on 7 days of 4 supplies, up to its first drawing;
//   - one redraw after a zoom or a pan at 1600 x 900, for 1 h .. 7 d and
//     1 .. 32 supplies;
//   - moving a cursor: the readout with the values at both cursors and the
//     statistics between them, for the same spans and supplies.
// Medians of several runs; printed, never a pass or fail.
//   bench_history [--dir DIR]   (the week is made there once and kept;
//                                default: bench-history-week/ in the build)
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QProcess>

#include <algorithm>
#include <memory>
#include <cstdio>
#include <vector>

#include "common/bench_events.h"
#include "history/history_chart_view.h"
#include "history/historyfrm.h"
#include "history/model/history_chart.h"
#include "history/model/history_model.h"
#include "record/record_reader.h"

namespace {

constexpr qint64 kHour = 3'600'000;
constexpr qint64 kDay = 24 * kHour;
constexpr int kRuns = 9;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

bool makeWeek(const QString& folder)
{
    if (!RecordReader(folder).files().isEmpty())
        return true;
    std::printf("writing the synthetic week into %s (once) ...\n", qPrintable(folder));
    std::fflush(stdout);
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QStringLiteral(KRN_RECORD_SYNTH), {folder, QStringLiteral("--days"), QStringLiteral("7"),
                                               QStringLiteral("--supplies"), QStringLiteral("32"),
                                               QStringLiteral("--flush-seconds"), QStringLiteral("10")});
    return p.waitForFinished(-1) && p.exitCode() == 0;
}

QStringList slotNames(int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i)
        names.append(SlotSupplyName(i));
    return names;
}

// One drawing of the model's view into a 1600 x 900 image, as the chart
// draws itself: the envelope for the view (read when it moved), the marks,
// the painting. `readMs` gets the share spent reading.
void draw(HistoryModel& model, QImage& image, double* readMs = nullptr)
{
    const bool shown[3] = {true, true, true};
    const ChartLayout layout = LayoutChart(QRectF(image.rect()), shown);
    ChartContent c;
    QElapsedTimer reading;
    reading.start();
    c.envelope = &model.envelope(PlotColumns(layout));
    c.marks = &model.marks();
    if (readMs)
        *readMs = reading.nsecsElapsed() / 1e6;
    for (const SupplyEnvelope& s : c.envelope->supplies)
        c.colours.push_back(model.supplyColour(s.supply));
    c.cursorA = model.cursor(HistoryModel::Cursor::A);
    c.cursorB = model.cursor(HistoryModel::Cursor::B);
    QPainter p(&image);
    PaintHistoryChart(p, QRectF(image.rect()), c);
}

// A model on the last `span` of the recording, `supplies` supplies shown.
std::unique_ptr<HistoryModel> modelOn(const QString& folder, int supplies, qint64 span, qint64 end)
{
    auto model = std::make_unique<HistoryModel>(folder);
    model->setShownSupplies(slotNames(supplies));
    model->applyRange({end - span, end});
    return model;
}

void printSpanHeader(const char* const* names, int count, int width, const char* note)
{
    std::printf("%-10s", "supplies");
    for (int i = 0; i < count; ++i)
        std::printf("%*s", width, names[i]);
    std::printf("%s\n", note);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    QString folder = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("bench-history-week"));
    const qsizetype dirAt = args.indexOf(QStringLiteral("--dir"));
    if (dirAt > 0 && dirAt + 1 < args.size())
        folder = args[dirAt + 1];
    if (!makeWeek(folder)) {
        std::fprintf(stderr, "bench_history: the synthetic week could not be written\n");
        return 1;
    }
    qint64 first = 0, last = 0;
    if (!RecordReader(folder).extent(first, last)) {
        std::fprintf(stderr, "bench_history: nothing recorded in %s\n", qPrintable(folder));
        return 1;
    }
    const qint64 end = last + 1;
    std::printf("recording: %s, %.1f days\n", qPrintable(folder), double(end - first) / kDay);

    // Opening: the window, its model on 7 days of 4 supplies, one drawing.
    {
        std::vector<double> ms;
        for (int run = 0; run < kRuns; ++run) {
            QElapsedTimer t;
            t.start();
            HistoryFrm window(folder);
            window.model().setShownSupplies(slotNames(4));
            window.model().applyRange({end - 7 * kDay, end});
            window.resize(1600 + 480, 900 + 60);
            const QImage image = window.chart()->grab().toImage();
            ms.push_back(t.nsecsElapsed() / 1e6);
        }
        std::printf("\nopen the window on 7 days of 4 supplies and draw it once: median %.1f ms (goal 200 ms)\n", median(ms));
    }

    const qint64 spans[] = {kHour, 24 * kHour, 7 * kDay};
    const char* spanNames[] = {"1 h", "24 h", "7 d"};
    const int supplyCounts[] = {1, 4, 32};

    std::printf("\none redraw after a zoom or pan at 1600 x 900, median ms (goal 16 ms), of which reading:\n");
    printSpanHeader(spanNames, 3, 18, "");
    for (int supplies : supplyCounts) {
        std::printf("%-10d", supplies);
        for (qint64 span : spans) {
            const std::unique_ptr<HistoryModel> owned = modelOn(folder, supplies, span, end);
            HistoryModel& model = *owned;
            QImage image(1600, 900, QImage::Format_ARGB32_Premultiplied);
            draw(model, image);
            std::vector<double> ms, readMs;
            for (int run = 0; run < kRuns; ++run) {
                QElapsedTimer t;
                t.start();
                double read = 0;
                // Alternately a pan of a tenth and a zoom about the middle.
                if (run % 2 == 0)
                    model.panBy(-span / 10);
                else
                    model.zoomAbout(model.view().from + model.view().length() / 2, run % 4 == 1 ? 0.8 : 1.25);
                draw(model, image, &read);
                ms.push_back(t.nsecsElapsed() / 1e6);
                readMs.push_back(read);
            }
            std::printf("%10.2f (%5.2f)", median(ms), median(readMs));
        }
        std::printf("\n");
    }

    std::printf("\nmove a cursor: readout, values at both cursors, statistics between them, median ms (goal 5 ms):\n");
    printSpanHeader(spanNames, 3, 10, "   (cursors that far apart)");
    for (int supplies : supplyCounts) {
        std::printf("%-10d", supplies);
        for (qint64 span : spans) {
            const std::unique_ptr<HistoryModel> owned = modelOn(folder, supplies, span, end);
            HistoryModel& model = *owned;
            const qint64 a = end - span + 7'777;
            model.setCursor(HistoryModel::Cursor::A, a);
            std::vector<double> ms;
            for (int run = 0; run < kRuns; ++run) {
                // One pixel of the view further each time.
                const qint64 b = end - 1 - 13'001 - run * (span / 1600);
                QElapsedTimer t;
                t.start();
                model.setCursor(HistoryModel::Cursor::B, b);
                const QString text = model.readoutText();
                ms.push_back(t.nsecsElapsed() / 1e6);
                if (text.isEmpty())
                    std::printf("?");
            }
            std::printf("%10.2f", median(ms));
        }
        std::printf("\n");
    }
    return 0;
}
