#pragma once
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

#include "history/history_chart_view.h"
#include "history/historyfrm.h"

#include "record/record_writer.h"
#include "tests/record/record_fixture.h"

// A recording folder filled through the recorder's own writer.
struct HistoryRecording {
    QTemporaryDir dir;
    RecordWriter writer{dir.path(), QStringLiteral("test bench")};

    // One reading of `supply` every `periodMs` in [from, to); `value` gives
    // millivolts and milliamperes at each time, or nothing for no reply.
    void readings(const QString& supply, qint64 from, qint64 to, qint64 periodMs,
                  const std::function<bool(qint64 t, qint64& mv, qint64& ma)>& value)
    {
        for (qint64 t = from; t < to; t += periodMs) {
            qint64 mv = 0, ma = 0;
            const bool ok = value(t, mv, ma);
            writer.addReading(Reading(supply, t, mv / 1000.0, ma / 1000.0, ok));
        }
    }
    void constant(const QString& supply, qint64 from, qint64 to, qint64 periodMs, qint64 mv, qint64 ma)
    {
        readings(supply, from, to, periodMs, [=](qint64, qint64& v, qint64& a) {
            v = mv;
            a = ma;
            return true;
        });
    }
    void event(const QString& supply, qint64 time, const QString& name, const QString& detail = {})
    {
        writer.addEvent(SupplyEvent{supply, time, name, detail});
    }
    bool finish() { return bool(writer.flush()); }
};

// Draws the window (chart and readout) until nothing it shows is still being
// read: each drawing asks for what it lacks, which a reading thread brings.
inline bool SettleHistory(HistoryFrm& window)
{
    for (int round = 0; round < 20; ++round) {
        window.chart()->grab();
        window.model().readoutText();
        if (!window.model().isReading())
            return true;
        if (!QTest::qWaitFor([&] { return !window.model().isReading(); }, 10000))
            return false;
    }
    return false;
}

// The readout's text once everything it needs was read.
inline QString SettledReadout(HistoryFrm& window)
{
    if (!SettleHistory(window))
        return QStringLiteral("(still reading)");
    return window.findChild<QPlainTextEdit*>(QStringLiteral("CursorReadout"))->toPlainText();
}
