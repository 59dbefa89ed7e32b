// Full redraw of the log chart with a full 1801-sample log into a
// 1200 x 600 image: median of 200 runs, for the default 120 s window and for
// a window that shows the whole log.
#include "paint/log_chart.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

double medianMicros(const LogBuffer& log, const LogScales& scales, QImage& image)
{
    LogChartScratch scratch;
    std::vector<double> times;
    times.reserve(200);
    for (int run = 0; run < 200; ++run) {
        QElapsedTimer t;
        t.start();
        QPainter p(&image);
        PaintLogChart(p, QRectF(image.rect()), scales, &log, 3.0f, true, scratch);
        p.end();
        times.push_back(t.nsecsElapsed() / 1000.0);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    LogBuffer log;
    for (int i = 0; i < LogCapacity; ++i) {
        // A busy log: every sample differs, with a failed poll now and then.
        const float v = 8.0f + 6.0f * std::sin(i * 0.05f) + 0.3f * std::sin(i * 1.7f);
        const float a = 1.5f + 1.2f * std::cos(i * 0.031f);
        log[i] = (i % 97 == 50) ? LogSample{LogNoReading, LogNoReading} : LogSample{v, a};
    }
    QImage image(1200, 600, QImage::Format_ARGB32_Premultiplied);
    LogScales scales;
    scales.VMax = 16.0f;
    scales.CMax = 5.0f;
    scales.WMax = 80.0f;
    std::printf("log chart 1200x600, 1801 samples, window 0..120 s:  median %.1f us\n",
                medianMicros(log, scales, image));
    scales.TLeft = 5400;
    std::printf("log chart 1200x600, 1801 samples, window 0..5400 s: median %.1f us\n",
                medianMicros(log, scales, image));
    return 0;
}
