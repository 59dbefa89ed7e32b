// The waveform tab: a full redraw of the preview PSW at 800 x 300 (median of
// 300 renders through the widget, for a short and a long period), and an
// upload of both tables against the in-process simulated supply on loopback
// UDP compared with the sum of its pauses (median of 5 uploads).
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "benchmarks/bench_setup.h"
#include "link/closing_signal.h"
#include "sim/sim_udp_supply.h"
#include "single/session/supply_session.h"
#include "single/waveform/preview_widget.h"
#include "single/session/waveform_sequences.h"
#include "single/session/waveform_upload.h"
#include "store/shared_state.h"
#include "store/store.h"
#include "store/store_location.h"

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

WaveformTables tablesWith(int dwell)
{
    WaveformTables t = WaveformTables::withTitles();
    const float volts[3] = {5.0f, 12.5f, 3.3f};
    const int dwells[3] = {dwell, dwell, dwell};
    const int transits[6] = {3, 4, 2, 5, 6, 1};
    t.fill(volts, dwells, transits);
    return t;
}

double previewMicros(int dwell)
{
    PreviewWidget psw;
    psw.resize(800, 300);
    PreviewPicture picture;
    picture.connected = true;
    picture.model = RecomputeWaveform(tablesWith(dwell), QStringLiteral("A-B"));
    picture.uvl = 16;
    picture.scale = ScalePreview(picture.model.period, picture.uvl, true);
    picture.readout = QStringLiteral("B (6,12)");
    picture.readoutAt = QPointF(6, 12);
    psw.setPicture(picture);
    QImage image(psw.size(), QImage::Format_ARGB32_Premultiplied);
    std::vector<double> times;
    for (int run = 0; run < 300; ++run) {
        QElapsedTimer t;
        t.start();
        psw.render(&image);
        times.push_back(t.nsecsElapsed() / 1000.0);
    }
    return median(times);
}

QCoro::Task<void> uploadBoth(SessionPtr s, WaveformTables tables)
{
    co_await UploadTableLocked(s, PresetTable, tables);
    co_await UploadTableLocked(s, TransitTable, tables);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);

    std::printf("preview PSW 800x300, period 10 s:  median %.1f us\n", previewMicros(5));
    std::printf("preview PSW 800x300, period 600 s: median %.1f us (goal <= 1000 us)\n", previewMicros(300));

    QTemporaryDir dir;
    OpenStoreResult opened = OpenStore(dir.path(), QLatin1String(DefaultStorePassword));
    SimUdpSupply supply;
    if (!opened.store || !supply.listen()) {
        std::fprintf(stderr, "cannot open a store or start the simulated supply\n");
        return 1;
    }
    SharedState shared;
    ClosingSignal closing;
    SessionPtr session = SessionAimedAt(*opened.store, shared, &closing, supply.port());
    if (!QCoro::waitFor(session->ConnectSupply())) {
        std::fprintf(stderr, "the simulated supply did not answer\n");
        return 1;
    }
    const WaveformTables tables = tablesWith(5);
    const double pauses =
        UploadPauseSeconds(UploadPlan(PresetTable, tables)) + UploadPauseSeconds(UploadPlan(TransitTable, tables));
    std::vector<double> totals;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer t;
        t.start();
        QCoro::waitFor(uploadBoth(session, tables));
        totals.push_back(t.nsecsElapsed() / 1e6);
    }
    const double total = median(totals);
    std::printf("upload of both tables (12 exchanges): median %.1f ms, pauses %.1f ms, over the pauses %.1f ms\n",
                total, pauses * 1000, total - pauses * 1000);
    session->abandon();
    return 0;
}
