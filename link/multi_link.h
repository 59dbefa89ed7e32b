#pragma once
#include "link/exchange_lock.h"
#include "link/reply_buffer.h"
#include "link/udp_transport.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <utility>

class ClosingSignal;

// The multi-supply console's link: one datagram socket (udp()) that the
// console aims at each supply in turn, and its reply buffer (replies()). The
// socket stays open once used. Ethernet only; it never starts an
// identification.
class MultiLink : public QObject {
    Q_OBJECT
public:
    // The socket binds to local port 4001 on any IPv4 address by default.
    explicit MultiLink(ClosingSignal *closing, QObject *parent = nullptr);

    // Asks the console to unload: called when the closing signal ends the
    // wait of an exchange.
    void setUnloadConsole(std::function<void()> unload) { unloadConsole_ = std::move(unload); }

    UdpTransport &udp() { return socket_; }
    const UdpTransport &udp() const { return socket_; }
    ReplyBuffer &replies() { return replies_; }
    const ReplyBuffer &replies() const { return replies_; }
    ClosingSignal *closingSignal() const { return closing_; }
    ExchangeLock &exchangeLock() { return lock_; }

    // Aims the socket at one supply; only its datagrams are taken from now on.
    void setRemote(const QString &host, quint16 port) { socket_.setRemote(host, port); }

    // Sends command + parameter + CR to the supply the socket is aimed at and
    // waits until the buffer holds minLength characters or timeout seconds
    // pass. Returns empty at once, sending nothing, when the console is
    // closing; returns empty and asks the console to unload when the closing
    // signal ends the wait.
    QCoro::Task<QString> MultiSendCommand(QString command, QString parameter, int minLength, float timeout);
    // Pauses, keeping the event loop running; ends early on the closing signal.
    QCoro::Task<void> MultiWaitSeconds(float seconds);

private:
    ClosingSignal *closing_;
    ReplyBuffer replies_;
    UdpTransport socket_;
    ExchangeLock lock_;
    std::function<void()> unloadConsole_;
};
