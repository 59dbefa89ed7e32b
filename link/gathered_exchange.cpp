#include "link/gathered_exchange.h"

#include "common/bench_events.h"
#include "common/ipv4_address.h"
#include "link/closing_signal.h"
#include "link/link_log.h"
#include "link/udp_transport.h"
#include "link/wait.h"

#include <QHostAddress>
#include <QNetworkDatagram>

#include <algorithm>
#include <chrono>

GatheredExchange::GatheredExchange(UdpTransport* socket, QObject* parent) : QObject(parent), socket_(socket)
{
    socket_->setClaim([this](const QNetworkDatagram& datagram) { return claim(datagram); });
}

GatheredExchange::~GatheredExchange()
{
    socket_->setClaim(nullptr);
}

void GatheredExchange::forget()
{
    if (collecting_)
        return;
    targets_.clear();
    replies_.clear();
}

int GatheredExchange::targetIndex(quint32 address, quint16 port) const
{
    for (size_t i = 0; i < targets_.size(); ++i)
        if (targets_[i].address == address && targets_[i].port == port)
            return int(i);
    return -1;
}

bool GatheredExchange::claim(const QNetworkDatagram& datagram)
{
    bool isV4 = false;
    const quint32 address = datagram.senderAddress().toIPv4Address(&isV4);
    const quint16 port = quint16(datagram.senderPort());
    const int i = isV4 ? targetIndex(address, port) : -1;
    if (!collecting_) {
        // Between runs only a target's datagrams are ours, and not while an
        // exchange with that very supply may be waiting for its reply.
        if (i < 0)
            return false;
        const std::optional<quint32> aimed = ParseDottedIpv4(socket_->remoteHost());
        if (aimed && *aimed == address && socket_->remotePort() == port)
            return false;
        drop(replies_[size_t(i)].answered ? &GatherDrops::repeated : &GatherDrops::late, datagram);
        return true;
    }
    if (i < 0) {
        drop(&GatherDrops::foreign, datagram);
        return true;
    }
    GatheredReply& reply = replies_[size_t(i)];
    if (reply.answered) {
        drop(&GatherDrops::repeated, datagram);
        return true;
    }
    reply.text = QString::fromLatin1(datagram.data());
    reply.answered = true;
    reply.atMs = BenchNowMs();
    reply.afterUs = sentClock_.nsecsElapsed() / 1000;
    if (++answered_ == int(targets_.size()) && wake_)
        wake_->post();
    return true;
}

void GatheredExchange::drop(int GatherDrops::*kind, const QNetworkDatagram& datagram)
{
    ++(drops_.*kind);
    DroppedDatagramLog& log = kind == &GatherDrops::foreign ? foreignLog_
                              : kind == &GatherDrops::repeated ? repeatedLog_
                                                               : lateLog_;
    log.add(datagram.senderAddress(), datagram.senderPort(), datagram.data());
}

QCoro::Task<std::optional<std::vector<GatheredReply>>>
GatheredExchange::run(std::vector<GatherTarget> targets, QString line, float windowSeconds, ClosingSignal* closing)
{
    if (closing && closing->isSet())
        co_return std::nullopt;
    targets_ = std::move(targets);
    replies_.assign(targets_.size(), GatheredReply());
    answered_ = 0;
    collecting_ = true;
    sentClock_.start();
    for (const GatherTarget& t : targets_)
        socket_->sendLineTo(QHostAddress(t.address), t.port, line);
    QElapsedTimer window;
    window.start();
    const qint64 windowNs = qint64(std::max(0.0f, windowSeconds) * 1e9);

    Wake wake;
    wake_ = &wake;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &wake, &Wake::fire, Qt::QueuedConnection);
    if (closing)
        connect(closing, &ClosingSignal::raised, &wake, &Wake::fire, Qt::QueuedConnection);
    bool closed = false;
    for (;;) {
        if (answered_ == int(targets_.size()))
            break;
        const qint64 remainingNs = windowNs - window.nsecsElapsed();
        if (remainingNs <= 0)
            break;
        if (closing && closing->isSet()) {
            closed = true;
            break;
        }
        // Round up: the window never closes before its time.
        timer.start(std::chrono::milliseconds((remainingNs + 999'999) / 1'000'000));
        co_await wake.next();
    }
    wake_ = nullptr;
    collecting_ = false;
    if (krnLink().isDebugEnabled()) {
        for (size_t i = 0; i < targets_.size(); ++i)
            qCDebug(krnLink).noquote() << "udp" << LinkLogText(line) << "to"
                                       << QHostAddress(targets_[i].address).toString() + u':'
                                              + QString::number(targets_[i].port)
                                       << (replies_[i].answered ? QStringLiteral("reply %1 after %2 ms")
                                                                      .arg(LinkLogText(replies_[i].text))
                                                                      .arg(double(replies_[i].afterUs) / 1000.0)
                                                                : QStringLiteral("(timed out)"));
    }
    if (closed)
        co_return std::nullopt;
    // A copy: the replies stay here to sort out datagrams that come later.
    co_return std::vector<GatheredReply>(replies_);
}
