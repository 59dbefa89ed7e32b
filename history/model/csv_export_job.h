#pragma once
#include <QFutureWatcher>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

#include "record/csv_export.h"
#include "record/record_reader.h"

// The request that writes exactly what a view shows: its span (the export's
// range is inclusive) and its supplies, with krn-record export's columns.
ExportRequest ViewExportRequest(qint64 from, qint64 toExclusive, const QStringList& supplies);

// A CSV export that runs on a worker thread, so a long range neither stops
// the window nor the recording. It writes the file atomically: a cancelled
// or failed export leaves any old file as it was. progress() reports the
// share of the range done (0..1), finished() the outcome.
class CsvExportJob : public QObject {
    Q_OBJECT
public:
    explicit CsvExportJob(QObject* parent = nullptr);
    ~CsvExportJob() override;

    bool isRunning() const { return running_; }
    void start(QString folder, ExportRequest request, QString path);
    void cancel() { state_->cancelled = true; }

signals:
    void progress(double share);
    void finished(bool ok, bool cancelled, QString message);

private:
    struct State {
        std::atomic<bool> cancelled{false};
    };
    std::shared_ptr<State> state_;
    QFutureWatcher<StoreResult> watcher_;
    bool running_ = false;
};
