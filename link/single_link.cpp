#include "link/single_link.h"

#include "link/closing_signal.h"
#include "link/wait.h"

#include <QHostAddress>

#include <algorithm>

namespace {

// Every serial exchange waits this long, whatever the caller's time-out.
constexpr float SerialWaitSeconds = 0.15f;

} // namespace

SingleLink::SingleLink(ClosingSignal *closing, QObject *parent)
    : QObject(parent), closing_(closing), socket_(&replies_), serial_()
{
    socket_.setRemote(QString(), 4001);
    socket_.setLocalPort(localPort_);
}

bool SingleLink::mayIdentify(const QString &reply) const
{
    if (reply.isEmpty() || identifying_ || !identifySupply_)
        return false;
    if (identificationAllowed_)
        return identificationAllowed_();
    return !connected_ && !loading_;
}

QCoro::Task<void> SingleLink::identify()
{
    identifying_ = true;
    struct Clear {
        bool &flag;
        ~Clear() { flag = false; }
    } clear{identifying_};
    co_await identifySupply_();
}

QCoro::Task<QString> SingleLink::SendCommand(QString command, QString parameter, int minLength, float timeout)
{
    if (closing_ && closing_->isSet())
        co_return QString();

    if (linkMode_ != 0) {
        const std::optional<QString> reply = co_await DatagramExchange(&socket_, &replies_, closing_, unloadConsole_,
                                                                       command + parameter, minLength, timeout);
        if (!reply)
            co_return QString(); // closing: the console unloads, the buffer is left alone
        if (mayIdentify(*reply))
            co_await identify();
        // The socket stays bound: binding for every exchange cost more than
        // the exchange, and a bound socket discards what comes between them.
        replies_.clear();
        co_return *reply;
    }

    const QString reply = co_await SerialExchange(command + parameter, timeout);
    // The fixed wait ended before the whole reply came: the rest, or all of
    // it, may still come and must not be read by the next exchange.
    if (reply.size() < minLength)
        serial_.noteTimedOut(std::max(timeout, SerialWaitSeconds));
    if (mayIdentify(reply)) {
        co_await identify();
        // The reply that started an identification is not handed on.
        co_return QString();
    }
    co_return reply;
}

QCoro::Task<QString> SingleLink::SerialExchange(QString line, float timeout)
{
    Q_UNUSED(timeout)
    if (!serial_.isOpen())
        serial_.open();
    if (!co_await serial_.settle(closing_))
        co_return QString(); // closing: the port stays open
    // Cleared once the port is open (clearing a closed port clears nothing),
    // right before the write: a late reply to an earlier command must not be
    // taken for this command's reply.
    serial_.clearBuffers();
    serial_.writeLine(line);
    const WaitEnd end = co_await TimedWait(closing_, SerialWaitSeconds);
    if (end == WaitEnd::Closing)
        co_return QString(); // the port stays open
    const QString reply = serial_.readAll();
    serial_.close();
    co_return reply;
}

QCoro::Task<void> SingleLink::WaitSeconds(float seconds)
{
    co_await TimedWait(closing_, seconds);
}

QString SingleLink::BindLocalAddress(QString cmbIpText)
{
    socket_.close();
    const QString wanted = cmbIpText.trimmed();
    if (wanted != socket_.localIp()) {
        const QHostAddress address(wanted);
        if (!address.isNull() && socket_.bind(address, localPort_))
            socket_.close();
    } else {
        socket_.setLocalPort(localPort_);
    }
    return socket_.localIp();
}
