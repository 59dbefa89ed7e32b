#pragma once
#include <QByteArray>
#include <QIODevice>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QWaitCondition>

#include <functional>
#include <memory>

class HttpConnection;
class QThread;

// Bytes from a producer thread to the event loop's thread, at most
// `capacity` held: the producer waits while the reader is behind, so a
// week's export never sits in memory whole. Closing it (the client went)
// makes the producer's writes fail, which ends its export.
class BoundedPipe : public QIODevice {
    Q_OBJECT
public:
    explicit BoundedPipe(qint64 capacity, QObject* parent = nullptr);
    // Takes what is held (up to `most` bytes).
    QByteArray take(qint64 most);
    qint64 held() const;
    // No more reads: a waiting or later write fails.
    void cancel();
    bool cancelled() const;
    bool isSequential() const override { return true; }

signals:
    // Bytes were added (emitted on the producer's thread).
    void filled();

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override;

private:
    const qint64 capacity_;
    mutable QMutex mutex_;
    QWaitCondition space_;
    QByteArray buffer_;
    bool cancelled_ = false;
};

// What a producer may say before its first byte: the answer is an error.
struct ExportRefusal {
    int status = 0; // 0: none
    QByteArray json;
};

// A streamed answer made on a thread of its own: `produce` writes into the
// pipe (it may first refuse, writing nothing); the chunks go to the
// connection as it takes them. The answer's head waits for the first bytes
// or the refusal, so a refused export is an ordinary error answer.
class ExportStream : public QObject {
    Q_OBJECT
public:
    using Producer = std::function<bool(QIODevice& out, ExportRefusal& refusal)>;
    ExportStream(HttpConnection* connection, QByteArray contentType, QList<QPair<QByteArray, QByteArray>> headers,
                 Producer produce, QObject* parent = nullptr);
    ~ExportStream() override;
    void start();

private:
    void pump();
    void finished();

    QPointer<HttpConnection> connection_;
    QByteArray contentType_;
    QList<QPair<QByteArray, QByteArray>> headers_;
    Producer produce_;
    BoundedPipe pipe_;
    QThread* thread_ = nullptr;
    ExportRefusal refusal_;
    bool ok_ = false;
    bool done_ = false;
    bool begun_ = false;
};
