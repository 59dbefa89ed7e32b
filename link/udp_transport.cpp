#include "link/udp_transport.h"

#include "common/ipv4_address.h"
#include "link/link_log.h"
#include "link/reply_buffer.h"
#include "link/wait.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QNetworkProxy>

UdpTransport::UdpTransport(ReplyBuffer *buffer, QObject *parent) : QObject(parent), buffer_(buffer)
{
    // A supply is reached directly, never through a proxy; without this Qt
    // asks the system's proxy settings again at every bind (the single
    // console binds for every exchange), which costs more than the exchange.
    socket_.setProxy(QNetworkProxy::NoProxy);
    connect(&socket_, &QUdpSocket::readyRead, this, &UdpTransport::readPending);
    connect(&socket_, &QUdpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        qCDebug(krnLink).noquote() << "udp error:" << socket_.errorString();
    });
}

void UdpTransport::setRemote(const QString &host, quint16 port)
{
    remoteHost_ = host;
    // Only a full dotted address is taken: QHostAddress would read a
    // half-typed "192.168.1" as 192.168.0.1 and send to another host.
    const std::optional<quint32> address = ParseDottedIpv4(host);
    remoteAddress_ = address ? QHostAddress(*address) : QHostAddress();
    remotePort_ = port;
}

void UdpTransport::setLocal(const QHostAddress &address, quint16 port)
{
    localAddress_ = address;
    localPort_ = port;
}

QString UdpTransport::localIp() const
{
    return localAddress_.isNull() ? QString() : localAddress_.toString();
}

quint16 UdpTransport::boundPort() const
{
    return isOpen() ? socket_.localPort() : 0;
}

bool UdpTransport::bind(const QHostAddress &address, quint16 port)
{
    close();
    setLocal(address, port);
    return ensureBound();
}

bool UdpTransport::isOpen() const
{
    return socket_.state() == QAbstractSocket::BoundState;
}

void UdpTransport::close()
{
    socket_.close();
}

bool UdpTransport::ensureBound()
{
    if (isOpen())
        return true;
    const QHostAddress address = localAddress_.isNull() ? QHostAddress(QHostAddress::AnyIPv4) : localAddress_;
    if (socket_.bind(address, localPort_))
        return true;
    qCDebug(krnLink).noquote() << "udp bind" << address.toString() + u':' + QString::number(localPort_)
                               << "failed:" << socket_.errorString();
    return false;
}

bool UdpTransport::sendLine(const QString &line)
{
    if (remoteAddress_.isNull()) {
        qCDebug(krnLink).noquote() << "udp not sent, no remote address:" << LinkLogText(line) << "aimed at"
                                   << LinkLogText(remoteHost_);
        return false;
    }
    return sendLineTo(remoteAddress_, remotePort_, line);
}

bool UdpTransport::sendLineTo(const QHostAddress &address, quint16 port, const QString &line)
{
    if (!ensureBound())
        return false;
    const QByteArray payload = line.toLatin1() + '\r';
    const bool sent = socket_.writeDatagram(payload, address, port) == payload.size();
    qCDebug(krnLink).noquote() << "udp send" << LinkLogText(line) << "to"
                               << address.toString() + u':' + QString::number(port)
                               << (sent ? QString() : QStringLiteral("failed: ") + socket_.errorString());
    return sent;
}

void UdpTransport::readPending()
{
    while (socket_.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket_.receiveDatagram();
        if (!datagram.isValid())
            continue;
        if (claim_ && claim_(datagram))
            continue;
        const bool fromSupply = datagram.senderPort() == int(remotePort_) && !remoteAddress_.isNull()
            && datagram.senderAddress().isEqual(remoteAddress_, QHostAddress::ConvertV4MappedToIPv4);
        if (!fromSupply) {
            ++dropped_;
            if (settle_.pending() && datagram.senderPort() == int(latePort_)
                && datagram.senderAddress().isEqual(lateAddress_, QHostAddress::ConvertV4MappedToIPv4))
                settle_.arrived();
            droppedLog_.add(datagram.senderAddress(), datagram.senderPort(), datagram.data());
            continue;
        }
        // Outside an exchange's wait nothing from the supply is a reply to
        // anything still asked: the socket stays bound between exchanges, and
        // a late reply must not wait in the buffer for the next command.
        if (!listening_) {
            ++discarded_;
            if (isLateRemote())
                settle_.arrived();
            discardedLog_.add(datagram.senderAddress(), datagram.senderPort(), datagram.data());
            continue;
        }
        if (buffer_)
            buffer_->replace(QString::fromLatin1(datagram.data()));
    }
}

bool UdpTransport::isLateRemote() const
{
    return remotePort_ == latePort_ && remoteAddress_ == lateAddress_;
}

void UdpTransport::noteTimedOut(float timeout)
{
    lateAddress_ = remoteAddress_;
    latePort_ = remotePort_;
    settle_.timedOut(timeout);
}

QCoro::Task<bool> UdpTransport::settle(ClosingSignal *closing)
{
    if (!settle_.pending() || !isLateRemote() || remoteAddress_.isNull())
        co_return true;
    // Bound, so what the supply still sends is seen (and discarded) here.
    ensureBound();
    co_return co_await settle_.settle(closing, [this] { readPending(); });
}

QCoro::Task<std::optional<QString>> DatagramExchange(UdpTransport *socket, const ReplyBuffer *buffer,
                                                     ClosingSignal *closing, std::function<void()> onClosing,
                                                     QString line, int minLength, float timeout)
{
    // A failed send is not reported: the wait runs its course and the caller
    // finds the reply empty, as with a supply that does not answer.
    QElapsedTimer clock;
    clock.start();
    WaitEnd end = WaitEnd::Closing;
    if (co_await socket->settle(closing)) {
        clock.restart();
        socket->setListening(true);
        const bool sent = socket->sendLine(line);
        end = co_await TimedWait(closing, timeout, buffer, minLength);
        socket->setListening(false);
        if (end == WaitEnd::TimedOut && sent)
            socket->noteTimedOut(timeout);
    }
    if (end == WaitEnd::Closing) {
        qCDebug(krnLink).noquote() << "udp" << LinkLogText(line) << "ended by closing after" << clock.elapsed()
                                   << "ms";
        if (onClosing)
            onClosing();
        co_return std::nullopt;
    }
    qCDebug(krnLink).noquote() << "udp" << LinkLogText(line) << "reply" << LinkLogText(buffer->text()) << "after"
                               << clock.elapsed() << "ms" << (end == WaitEnd::TimedOut ? "(timed out)" : "");
    co_return buffer->text();
}
