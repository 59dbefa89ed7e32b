#pragma once
#include "link/dropped_datagram_log.h"
#include "link/late_reply_settle.h"

#include <QCoro/QCoroTask>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QUdpSocket>
#include <functional>
#include <optional>

class QNetworkDatagram;

class ClosingSignal;
class ReplyBuffer;

// A console's datagram socket. It is aimed at one supply (remote host and
// port) and takes datagrams only from that address and port: anything else is
// dropped and counted, so no other host can feed the console readings. The
// payload of each datagram taken replaces the console's reply buffer.
//
// The socket stays bound between exchanges (what the supply sends then is
// discarded); once closed, the next send binds it again on the configured
// local address and port.
class UdpTransport : public QObject {
    Q_OBJECT
public:
    explicit UdpTransport(ReplyBuffer *buffer, QObject *parent = nullptr);

    // Aims the socket. A host that is not a full dotted IPv4 address
    // (IsDottedIpv4) leaves it aimed nowhere: sends fail and every datagram
    // is dropped.
    void setRemote(const QString &host, quint16 port);
    QString remoteHost() const { return remoteHost_; }
    quint16 remotePort() const { return remotePort_; }

    // The local address and port used by the next bind (Any IPv4 when none).
    void setLocal(const QHostAddress &address, quint16 port);
    void setLocalPort(quint16 port) { localPort_ = port; }
    QHostAddress localAddress() const { return localAddress_; }
    // The configured local address as text; empty when none is configured.
    QString localIp() const;
    quint16 localPort() const { return localPort_; }
    // The port the socket is bound to right now (0 while closed); differs
    // from localPort() when that is 0 (any free port).
    quint16 boundPort() const;

    // Closes the socket and binds it on `address`:`port`, which become the
    // configured local side. Returns false when the bind fails.
    bool bind(const QHostAddress &address, quint16 port);
    bool isOpen() const;
    void close();

    // Sends `line` followed by a carriage return as one datagram to the remote
    // side, binding first when closed. Returns false when nothing could be sent.
    bool sendLine(const QString &line);
    // Sends `line` + CR to one supply without re-aiming the socket (a pass
    // that asks many supplies at once).
    bool sendLineTo(const QHostAddress &address, quint16 port, const QString &line);

    // A claim sees every datagram before the aimed-at filter; a datagram it
    // returns true for is taken by it and goes no further. Null: none.
    using Claim = std::function<bool(const QNetworkDatagram &)>;
    void setClaim(Claim claim) { claim_ = std::move(claim); }

    int droppedDatagrams() const { return dropped_; }
    // Datagrams from the supply discarded as late replies: outside an
    // exchange's wait, or while the link settles (see LateReplySettle).
    int discardedLateReplies() const { return discarded_; }

    // An exchange is waiting for its reply: datagrams from the supply go to
    // the buffer (only then), even while a time-out is pending. Starting to
    // listen first takes what already waits in the socket: it came before
    // the command it would be read as the reply to.
    void setListening(bool listening)
    {
        if (listening && !listening_)
            readPending();
        listening_ = listening;
    }
    // The exchange with the supply aimed at now timed out: until the link has
    // settled, what it sends outside an exchange's wait is discarded.
    // `timeout`: the exchange's time-out, seconds.
    void noteTimedOut(float timeout);
    // Before a send: when the last time-out was with the supply aimed at now,
    // binds and waits until that supply has been quiet for the settle time.
    // False when the closing signal ended the wait.
    QCoro::Task<bool> settle(ClosingSignal *closing);

private slots:
    void readPending();

private:
    bool ensureBound();
    bool isLateRemote() const;

    ReplyBuffer *buffer_;
    QUdpSocket socket_;
    QString remoteHost_;
    QHostAddress remoteAddress_;
    quint16 remotePort_ = 0;
    QHostAddress localAddress_;
    quint16 localPort_ = 0;
    int dropped_ = 0;
    int discarded_ = 0;
    bool listening_ = false;
    LateReplySettle settle_;
    // The supply whose exchange timed out (settle_ is about it).
    QHostAddress lateAddress_;
    quint16 latePort_ = 0;
    DroppedDatagramLog droppedLog_{QStringLiteral("udp dropped")};
    DroppedDatagramLog discardedLog_{QStringLiteral("udp discarded late reply:")};
    Claim claim_;
};

// Sends `line` and waits up to `timeout` seconds for the buffer to hold
// `minLength` characters; after an earlier time-out with the same supply it
// first lets the link settle (UdpTransport::settle). Returns the buffer as the wait left it, or nothing
// when the closing signal ended the wait (after calling `onClosing`, if set).
// Leaves the buffer and the socket as they are: the caller empties the buffer.
QCoro::Task<std::optional<QString>> DatagramExchange(UdpTransport *socket, const ReplyBuffer *buffer,
                                                     ClosingSignal *closing, std::function<void()> onClosing,
                                                     QString line, int minLength, float timeout);
