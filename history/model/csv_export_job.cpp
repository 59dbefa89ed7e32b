#include "history/model/csv_export_job.h"

#include <QMetaObject>
#include <QPointer>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

ExportRequest ViewExportRequest(qint64 from, qint64 toExclusive, const QStringList& supplies)
{
    ExportRequest request;
    request.from = from;
    request.to = toExclusive - 1;
    request.supplies = supplies;
    return request;
}

CsvExportJob::CsvExportJob(QObject* parent) : QObject(parent), state_(std::make_shared<State>())
{
    connect(&watcher_, &QFutureWatcher<StoreResult>::finished, this, [this] {
        running_ = false;
        const StoreResult r = watcher_.result();
        const bool cancelled = state_->cancelled;
        emit finished(r.ok(), cancelled, cancelled ? QStringLiteral("export cancelled") : r.error);
    });
}

CsvExportJob::~CsvExportJob()
{
    // The worker holds no pointer to this object; it only needs to stop.
    state_->cancelled = true;
    watcher_.waitForFinished();
}

void CsvExportJob::start(QString folder, ExportRequest request, QString path)
{
    if (running_)
        return;
    running_ = true;
    state_ = std::make_shared<State>();
    std::shared_ptr<State> state = state_;
    QPointer<CsvExportJob> self(this);
    const qint64 from = request.from;
    const qint64 length = std::max<qint64>(request.to - request.from, 1);
    watcher_.setFuture(QtConcurrent::run([=]() -> StoreResult {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return StoreResult::failure(file.errorString());
        const RecordReader reader(folder);
        StoreResult r = ExportCsv(reader, request, file, [=](qint64, qint64 timeMs) {
            const double share = std::clamp(double(timeMs - from) / double(length), 0.0, 1.0);
            QMetaObject::invokeMethod(self.get(), [self, share] {
                if (self)
                    emit self->progress(share);
            }, Qt::QueuedConnection);
        }, [state] { return state->cancelled.load(); });
        if (!r || state->cancelled) {
            file.cancelWriting();
            return r;
        }
        if (!file.commit())
            return StoreResult::failure(file.errorString());
        return {};
    }));
}
