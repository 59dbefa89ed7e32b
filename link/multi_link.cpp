#include "link/multi_link.h"

#include "link/closing_signal.h"
#include "link/link_log.h"
#include "link/wait.h"

MultiLink::MultiLink(ClosingSignal *closing, QObject *parent)
    : QObject(parent), closing_(closing), socket_(&replies_)
{
    socket_.setRemote(QString(), 4001);
    socket_.setLocalPort(4001);
}

QCoro::Task<QString> MultiLink::MultiSendCommand(QString command, QString parameter, int minLength, float timeout)
{
    if (closing_ && closing_->isSet()) {
        qCDebug(krnLink).noquote() << "multi not sent, console closing:" << LinkLogText(command + parameter);
        co_return QString();
    }
    const std::optional<QString> reply = co_await DatagramExchange(&socket_, &replies_, closing_, unloadConsole_,
                                                                   command + parameter, minLength, timeout);
    if (!reply)
        co_return QString();
    replies_.clear();
    co_return *reply;
}

QCoro::Task<void> MultiLink::MultiWaitSeconds(float seconds)
{
    co_await TimedWait(closing_, seconds);
}
