#pragma once
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

#include "common/bench_events.h"
#include "record/record_retention.h"
#include "record/record_writer.h"

// What the recorder needs to know at start-up.
struct RecorderSettings {
    QString folder;
    QString bench;
    RecordRetention retention;
    // How often a failing folder is tried again.
    int retryIntervalMs = 10000;
};

// The always-on recorder: it listens to the bench's hub and hands every
// reading and event to the day-file writer, which it flushes once a second.
// When the folder cannot be written it says so through problemChanged()
// (naming the folder and the reason), keeps what comes in memory, tries
// again every retryIntervalMs (10 s) and clears the problem once a write succeeds. The
// consoles never wait for it.
class Recorder : public QObject {
    Q_OBJECT
public:
    explicit Recorder(RecorderSettings settings, QObject* parent = nullptr);
    ~Recorder() override;

    void attach(BenchEvents* hub);
    // The current problem text; empty while recording works.
    QString problem() const { return problem_; }
    RecordWriter& writer() { return writer_; }
    const RecorderSettings& settings() const { return settings_; }

    // Writes what is pending now (also used at shut-down).
    void flushNow();
    // Flushes and closes the day file. Empty when everything taken is on
    // disk; otherwise says how many readings and events could not be
    // written, and why (they are lost when the program ends).
    QString stop();

    static constexpr int FlushIntervalMs = 1000;

signals:
    void problemChanged(const QString& text);
    // Something the writer mended (a day file removed, replaced or damaged).
    void notice(const QString& text);
    // A flush put rows on disk (the PostgreSQL uploader follows it).
    void flushed();

private:
    void onFlushTimer();
    void setProblem(const QString& text);
    void applyRetention();

    RecorderSettings settings_;
    RecordWriter writer_;
    QTimer flushTimer_;
    QTimer retryTimer_;
    QString problem_;
    QString lastError_;
    bool stopped_ = false;
    QString lastOpenFile_;
    int flushesSinceRetention_ = 0;
};
