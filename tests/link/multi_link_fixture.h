#pragma once
// Shared by the link tests: the multi console's link aimed at a simulated
// supply on loopback, bound to an ephemeral local port.
#include "link/closing_signal.h"
#include "link/multi_link.h"
#include "sim/sim_udp_supply.h"

struct MultiLinkFixture {
    ClosingSignal closing;
    MultiLink link{&closing};
    SimUdpSupply supply;
    bool listening = false;

    MultiLinkFixture()
    {
        listening = supply.listen();
        link.udp().setLocal(QHostAddress::LocalHost, 0);
        link.setRemote(QStringLiteral("127.0.0.1"), supply.port());
    }
};
