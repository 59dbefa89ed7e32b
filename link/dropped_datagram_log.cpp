#include "link/dropped_datagram_log.h"

#include "link/link_log.h"

namespace {

constexpr int SummaryEveryMs = 1000;

QString Detail(const QHostAddress &sender, int port, const QByteArray &payload)
{
    return QStringLiteral("from %1:%2 %3")
        .arg(sender.toString(), QString::number(port), LinkLogText(QString::fromLatin1(payload)));
}

} // namespace

DroppedDatagramLog::DroppedDatagramLog(QString what, QObject *parent) : QObject(parent), what_(std::move(what))
{
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &DroppedDatagramLog::flush);
}

DroppedDatagramLog::~DroppedDatagramLog()
{
    flush();
}

void DroppedDatagramLog::add(const QHostAddress &sender, int senderPort, const QByteArray &payload)
{
    if (!krnLink().isDebugEnabled())
        return;
    if (count_ == 0 && (!sinceLine_.isValid() || sinceLine_.elapsed() >= SummaryEveryMs)) {
        qCDebug(krnLink).noquote() << what_ << payload.size() << "bytes" << Detail(sender, senderPort, payload);
        sinceLine_.start();
        return;
    }
    ++count_;
    bytes_ += payload.size();
    lastSender_ = sender;
    lastPort_ = senderPort;
    lastPayload_ = payload;
    if (!timer_.isActive())
        timer_.start(int(qBound<qint64>(0, SummaryEveryMs - sinceLine_.elapsed(), qint64(SummaryEveryMs))));
}

void DroppedDatagramLog::flush()
{
    if (count_ == 0)
        return;
    qCDebug(krnLink).noquote() << what_ << count_ << "more datagrams," << bytes_ << "bytes, in"
                               << sinceLine_.elapsed() << "ms; the last" << lastPayload_.size() << "bytes"
                               << Detail(lastSender_, lastPort_, lastPayload_);
    count_ = 0;
    bytes_ = 0;
    lastPayload_.clear();
    sinceLine_.start();
}
