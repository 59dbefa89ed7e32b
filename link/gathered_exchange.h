#pragma once
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include "link/dropped_datagram_log.h"

#include <optional>
#include <vector>

class ClosingSignal;
class QNetworkDatagram;
class UdpTransport;
class Wake;

// One supply a gathered exchange asks: its IPv4 address and port.
struct GatherTarget {
    quint32 address = 0;
    quint16 port = 0;
};

// What came back from one target within the window.
struct GatheredReply {
    QString text;        // the first datagram's payload; empty when none came
    bool answered = false;
    qint64 atMs = 0;     // when it came (ms since the epoch, UTC)
    qint64 afterUs = -1; // microseconds after the first send; -1 when none came
};

// Datagrams a gathered exchange took and threw away.
struct GatherDrops {
    int foreign = 0;  // from an address:port that was not asked
    int repeated = 0; // a second datagram from a target that had answered
    int late = 0;     // from a target, after the window closed without its reply
    int total() const { return foreign + repeated + late; }
};

// One command line to many supplies at once on one socket: the line goes to
// every target back to back, and the first datagram from each target's
// address and port is its reply, until every target has one or the window
// has passed since the last send. Replies are told apart only by their
// sender, so the targets must all differ.
//
// The exchange claims the socket's datagrams while it collects: nothing else
// can take them then. Between runs it still claims datagrams from the last
// run's targets unless the socket is aimed at that sender (an exchange with
// that supply may be waiting for it), so a reply that comes after its window
// is dropped and counted, never taken for another supply. Drops are logged
// under krn.link by kind, a flood as one summary line a second.
class GatheredExchange : public QObject {
    Q_OBJECT
public:
    explicit GatheredExchange(UdpTransport* socket, QObject* parent = nullptr);
    ~GatheredExchange() override;

    // Runs one exchange; the replies come in target order. Nothing when the
    // closing signal ended the wait. The caller holds the exchange lock.
    QCoro::Task<std::optional<std::vector<GatheredReply>>> run(std::vector<GatherTarget> targets, QString line,
                                                                float windowSeconds, ClosingSignal* closing);

    // Claims nothing more between runs: the last run's replies have had
    // their time (datagrams go through the socket's own filter again).
    void forget();

    // Every drop since the exchange was made.
    const GatherDrops& drops() const { return drops_; }

private:
    bool claim(const QNetworkDatagram& datagram);
    int targetIndex(quint32 address, quint16 port) const;
    void drop(int GatherDrops::*kind, const QNetworkDatagram& datagram);

    UdpTransport* socket_;
    std::vector<GatherTarget> targets_;
    std::vector<GatheredReply> replies_;
    int answered_ = 0;
    bool collecting_ = false;
    Wake* wake_ = nullptr; // the running exchange's wake-up while it collects
    QElapsedTimer sentClock_;
    GatherDrops drops_;
    DroppedDatagramLog foreignLog_{QStringLiteral("udp pass dropped, sender not asked:")};
    DroppedDatagramLog repeatedLog_{QStringLiteral("udp pass dropped second reply:")};
    DroppedDatagramLog lateLog_{QStringLiteral("udp pass dropped reply after its window:")};
};
