#pragma once
#include "link/exchange_lock.h"
#include "link/reply_buffer.h"
#include "link/serial_transport.h"
#include "link/udp_transport.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <utility>

class ClosingSignal;

// The single-supply console's link: its serial port (serial()), its datagram
// socket (udp()), its reply buffer (replies()) and the exchange over either.
// It knows no widget: the console hands it its closing signal and two hooks.
class SingleLink : public QObject {
    Q_OBJECT
public:
    explicit SingleLink(ClosingSignal *closing, QObject *parent = nullptr);

    // 0 serial port, 1 Ethernet; read at the start of every exchange.
    int linkMode() const { return linkMode_; }
    void setLinkMode(int mode) { linkMode_ = mode; }
    // The last identification succeeded (set by the console).
    void setConnected(bool connected) { connected_ = connected; }
    // The console is loading (set by the console).
    void setLoading(bool loading) { loading_ = loading; }
    // When set, decides in place of the two above whether a reply may
    // start an identification: a console that keeps that state itself gives
    // it here, so the link holds no copy of it. Its own identification's
    // exchanges must be refused, so their replies are handed back.
    void setIdentificationAllowed(std::function<bool()> allowed) { identificationAllowed_ = std::move(allowed); }
    // Local UDP port the socket binds to (setting Local_port).
    quint16 localPort() const { return localPort_; }
    void setLocalPort(quint16 port) { localPort_ = port; }

    // Runs the console's identification (ConnectSupply). Called by an
    // exchange that got a reply while not connected, not loading and not
    // already identifying. Give it a plain (non-coroutine) lambda that
    // returns the console's task, e.g. [this] { return ConnectSupply(); }.
    void setIdentifySupply(std::function<QCoro::Task<void>()> identify) { identifySupply_ = std::move(identify); }
    // Asks the console to unload: called when the closing signal ends the
    // wait of an Ethernet exchange.
    void setUnloadConsole(std::function<void()> unload) { unloadConsole_ = std::move(unload); }

    // An automatic identification started by an exchange is running.
    bool Identifying() const { return identifying_; }

    UdpTransport &udp() { return socket_; }
    const UdpTransport &udp() const { return socket_; }
    SerialTransport &serial() { return serial_; }
    const SerialTransport &serial() const { return serial_; }
    ReplyBuffer &replies() { return replies_; }
    const ReplyBuffer &replies() const { return replies_; }
    ClosingSignal *closingSignal() const { return closing_; }
    // One exchange sequence at a time: the poll tick and every sequence take it.
    ExchangeLock &exchangeLock() { return lock_; }

    // Sends command + parameter + CR and returns the reply, empty when
    // nothing came. Over Ethernet it waits until the buffer holds minLength
    // characters or timeout seconds pass; over the serial port the wait is a
    // fixed 0.15 s. Returns empty at once, sending nothing, when the console
    // is closing.
    QCoro::Task<QString> SendCommand(QString command, QString parameter, int minLength, float timeout);
    // The serial half of SendCommand; timeout is not used.
    QCoro::Task<QString> SerialExchange(QString line, float timeout);
    // Pauses, keeping the event loop running; ends early on the closing signal.
    QCoro::Task<void> WaitSeconds(float seconds);

    // Rebinds the socket to the local address chosen in CmbIP and LocalPort,
    // then leaves it closed. Returns the socket's local IP afterwards (the
    // console keeps it as LocalIp and shows it).
    QString BindLocalAddress(QString cmbIpText);

private:
    bool mayIdentify(const QString &reply) const;
    QCoro::Task<void> identify();

    ClosingSignal *closing_;
    ReplyBuffer replies_;
    UdpTransport socket_;
    SerialTransport serial_;
    ExchangeLock lock_;
    bool identifying_ = false;
    int linkMode_ = 1;
    bool connected_ = false;
    bool loading_ = false;
    quint16 localPort_ = 6008;
    std::function<bool()> identificationAllowed_;
    std::function<QCoro::Task<void>()> identifySupply_;
    std::function<void()> unloadConsole_;
};
