#include "sim/sim_udp_supply.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

SimUdpSupply::SimUdpSupply(QObject* parent)
    : SimEndpoint(parent)
    , socket_(new QUdpSocket(this))
    , other_(new QUdpSocket(this))
{
    connect(socket_, &QUdpSocket::readyRead, this, &SimUdpSupply::readPending);
    // The second socket only sends; anything sent to it is read and dropped.
    connect(other_, &QUdpSocket::readyRead, this, [this] {
        while (other_->hasPendingDatagrams())
            other_->receiveDatagram();
    });
}

SimUdpSupply::~SimUdpSupply() = default;

bool SimUdpSupply::listen(const QHostAddress& address, quint16 port)
{
    close();
    if (!socket_->bind(address, port))
        return false;
    if (!other_->bind(address, 0)) {
        socket_->close();
        return false;
    }
    return true;
}

void SimUdpSupply::close()
{
    socket_->close();
    other_->close();
}

QHostAddress SimUdpSupply::address() const
{
    return socket_->localAddress();
}

quint16 SimUdpSupply::port() const
{
    return socket_->localPort();
}

quint16 SimUdpSupply::otherPort() const
{
    return other_->localPort();
}

void SimUdpSupply::readPending()
{
    while (socket_->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket_->receiveDatagram();
        const QHostAddress to = datagram.senderAddress();
        const quint16 toPort = quint16(datagram.senderPort());
        if (to.isNull() || toPort == 0)
            continue;
        const QList<QByteArray> lines = datagram.data().split('\r');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QByteArray line = lines[i];
            if (line.startsWith('\n'))
                line.remove(0, 1);
            // The piece after the last CR is a line only when it is not empty.
            if (line.isEmpty() && i == lines.size() - 1)
                continue;
            process(line, [this, to, toPort](const QByteArray& reply) {
                QUdpSocket* from = faults().otherPort ? other_ : socket_;
                from->writeDatagram(reply, to, toPort);
            });
        }
    }
}
