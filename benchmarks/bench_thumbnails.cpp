// The redraw of 32 thumbnails of the multi-supply console with full logs
// (32 x 1801 samples, every sample inside the window), beside its limit:
// QPainter drawing the same thinned curves, worked out beforehand, as plain
// polylines into an image of the panel's size and format. Goal: <= 5 ms.
//
//   QT_QPA_PLATFORM=offscreen bench_thumbnails [--runs N]
// Prints the median of N runs (default 31) of each, taken in turn; never
// fails on a figure.
#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>

#include "benchmarks/full_roster_console.h"
#include "paint/log_chart.h"
#include "multi/thumbnail_chart.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int runs = RunsOption(app, 31);

    FullRosterConsole bench;
    if (!bench.open())
        return 1;
    MultiFrm* console = bench.console.get();
    const int period = FullRosterConsole::Period;
    console->showDigitsAndLogView();
    QCoreApplication::processEvents();

    // The limit's input: every picture's curves, thinned once.
    std::vector<ThumbnailPolylines> thinned(MaxSupplies);
    std::vector<QPoint> at(MaxSupplies);
    for (int i = 0; i < MaxSupplies; ++i) {
        const LogPicture* tp = console->thumbnail(i)->logPicture();
        ThumbnailChartPolylines(console->session().slot(i), period, tp->size(), thinned[size_t(i)]);
        at[size_t(i)] = tp->mapTo(console->thumbnailArea(), QPoint());
    }
    const qreal ratio = console->devicePixelRatioF();
    QImage surface((QSizeF(console->thumbnailArea()->size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    surface.setDevicePixelRatio(ratio);
    surface.fill(Qt::black);
    const QColor colours[3] = {LogVoltageColour, LogCurrentColour, LogPowerColour};

    std::vector<double> redraw, limit;
    for (int run = 0; run < runs; ++run) {
        redraw.push_back(TimeMs([&] {
            // One paint of the panel holding the thumbnails, as the event
            // loop would do after the pass's redraw.
            console->refreshPanels();
            console->thumbnailArea()->repaint();
        }));
        limit.push_back(TimeMs([&] {
            for (int i = 0; i < MaxSupplies; ++i) {
                QPainter p(&surface);
                p.translate(at[size_t(i)]);
                const ThumbnailPolylines& t = thinned[size_t(i)];
                for (int c = 0; c < 3; ++c) {
                    p.setPen(QPen(colours[c], 1));
                    for (int j = 0; j < t.count(c); ++j) {
                        const std::span<const QPointF> line = t.polyline(c, j);
                        p.drawPolyline(line.data(), int(line.size()));
                    }
                }
            }
        }));
    }
    std::printf("32 thumbnails, 1801 samples each, median of %d runs: redraw %.2f ms (goal <= 5); the same thinned "
                "curves as plain polylines %.2f ms: %.2fx\n",
                runs, Median(redraw), Median(limit), Median(redraw) / std::max(Median(limit), 1e-9));
    return 0;
}
