#pragma once
#include "sim/sim_endpoint.h"

#include <QHostAddress>

class QUdpSocket;

// A simulated supply on a UDP port. Each datagram may carry one or more lines
// ending in CR (a last line without CR counts too); each line is answered
// with one datagram to the sender's address and port.
//
//     SimUdpSupply supply;
//     supply.listen();                       // 127.0.0.1, ephemeral port
//     link.aim(QHostAddress::LocalHost, supply.port());
//     supply.model().setLoadOhms(2.0);
//     supply.faults().dropFraction = 0.5;
//     QCOMPARE(supply.received().last(), "GETD");
class SimUdpSupply : public SimEndpoint {
    Q_OBJECT
public:
    explicit SimUdpSupply(QObject* parent = nullptr);
    ~SimUdpSupply() override;

    // Binds the port (0 = an ephemeral port). False when it cannot be bound.
    bool listen(const QHostAddress& address = QHostAddress::LocalHost, quint16 port = 0);
    void close();
    QHostAddress address() const;
    quint16 port() const;
    // The port replies come from while faults().otherPort is set.
    quint16 otherPort() const;

private:
    void readPending();

    QUdpSocket* socket_;
    QUdpSocket* other_;
};
