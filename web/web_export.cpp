#include "web/web_export.h"

#include <QThread>

#include "web/http_server.h"

namespace {
constexpr qint64 kPipeCapacity = 256 * 1024;
// Chunks go out while the socket holds less than this.
constexpr qint64 kSocketAhead = 256 * 1024;
} // namespace

BoundedPipe::BoundedPipe(qint64 capacity, QObject* parent) : QIODevice(parent), capacity_(capacity)
{
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 BoundedPipe::writeData(const char* data, qint64 length)
{
    {
        QMutexLocker lock(&mutex_);
        while (!cancelled_ && buffer_.size() >= capacity_)
            space_.wait(&mutex_);
        if (cancelled_)
            return -1;
        buffer_.append(data, length);
    }
    emit filled();
    return length;
}

QByteArray BoundedPipe::take(qint64 most)
{
    QMutexLocker lock(&mutex_);
    QByteArray out;
    if (buffer_.size() <= most) {
        out.swap(buffer_);
    } else {
        out = buffer_.left(most);
        buffer_.remove(0, most);
    }
    space_.wakeAll();
    return out;
}

qint64 BoundedPipe::held() const
{
    QMutexLocker lock(&mutex_);
    return buffer_.size();
}

void BoundedPipe::cancel()
{
    QMutexLocker lock(&mutex_);
    cancelled_ = true;
    buffer_.clear();
    space_.wakeAll();
}

bool BoundedPipe::cancelled() const
{
    QMutexLocker lock(&mutex_);
    return cancelled_;
}

ExportStream::ExportStream(HttpConnection* connection, QByteArray contentType,
                           QList<QPair<QByteArray, QByteArray>> headers, Producer produce, QObject* parent)
    : QObject(parent), connection_(connection), contentType_(std::move(contentType)), headers_(std::move(headers)),
      produce_(std::move(produce)), pipe_(kPipeCapacity)
{
    connect(&pipe_, &BoundedPipe::filled, this, &ExportStream::pump, Qt::QueuedConnection);
    connect(connection, &HttpConnection::drained, this, &ExportStream::pump);
    connect(connection, &HttpConnection::closed, this, [this] {
        pipe_.cancel();
        if (done_)
            deleteLater();
    });
}

ExportStream::~ExportStream()
{
    pipe_.cancel();
    if (thread_) {
        thread_->wait();
        delete thread_;
    }
}

void ExportStream::start()
{
    thread_ = QThread::create([this] { ok_ = produce_(pipe_, refusal_); });
    connect(thread_, &QThread::finished, this, &ExportStream::finished);
    thread_->start(QThread::LowPriority);
}

void ExportStream::pump()
{
    if (!connection_) {
        pipe_.cancel();
        return;
    }
    if (pipe_.held() == 0 || connection_->pendingBytes() >= kSocketAhead)
        return;
    if (!begun_) {
        begun_ = true;
        connection_->beginStream(200, contentType_, headers_);
    }
    while (pipe_.held() > 0 && connection_ && connection_->pendingBytes() < kSocketAhead)
        connection_->writeChunk(pipe_.take(64 * 1024));
}

void ExportStream::finished()
{
    // The thread has ended: what it wrote is all there is.
    done_ = true;
    if (!connection_) {
        deleteLater();
        return;
    }
    if (!begun_ && (refusal_.status != 0 || !ok_)) {
        // Nothing went out yet: a failure is an ordinary error answer.
        if (refusal_.status == 0) {
            refusal_.status = 500;
            refusal_.json = R"({"ok":false,"message":"the recording could not be read"})";
        }
        connection_->respond(
            HttpResponse{refusal_.status, "application/json", refusal_.json, {{"Cache-Control", "no-store"}}});
        deleteLater();
        return;
    }
    if (!begun_) {
        begun_ = true;
        connection_->beginStream(200, contentType_, headers_);
    }
    // The rest as the socket takes it, then the end; a failed export ends
    // the connection without the last chunk, so the client sees it cut.
    auto flush = [this] {
        if (!connection_) {
            deleteLater();
            return;
        }
        while (pipe_.held() > 0 && connection_->pendingBytes() < kSocketAhead)
            connection_->writeChunk(pipe_.take(64 * 1024));
        if (pipe_.held() > 0)
            return;
        if (ok_)
            connection_->endStream();
        else
            connection_->drop();
        disconnect(connection_, nullptr, this, nullptr);
        deleteLater();
    };
    disconnect(&pipe_, nullptr, this, nullptr);
    disconnect(connection_, &HttpConnection::drained, this, nullptr);
    connect(connection_, &HttpConnection::drained, this, flush);
    flush();
}
