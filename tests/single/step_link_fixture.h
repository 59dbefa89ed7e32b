#pragma once
// A step application's link over a bare SingleLink aimed at an in-process
// simulated supply on loopback UDP, and a supply that leaves chosen command
// lines unanswered.
#include <QHash>

#include "link/closing_signal.h"
#include "link/single_link.h"
#include "sim/sim_udp_supply.h"
#include "single/session/apply_step.h"

class LinkStepLink : public StepLink {
public:
    explicit LinkStepLink(SingleLink& link) : link_(link) {}
    QCoro::Task<QString> Exchange(QString command, QString parameter, ExchangeTiming timing) override
    {
        if (timing.pause > 0)
            co_await link_.WaitSeconds(timing.pause);
        co_return co_await link_.SendCommand(command, parameter, timing.minLength, timing.timeout);
    }
    QCoro::Task<void> WaitSeconds(float seconds) override { return link_.WaitSeconds(seconds); }

private:
    SingleLink& link_;
};

// Leaves chosen command lines of a simulated supply unanswered and lets a
// test act on every line the supply receives (before it answers).
struct LineHooks {
    // Lines whose mnemonic gets no reply, counted down.
    QHash<QString, int> unanswered;
    std::function<void(const QString&)> onLine;

    void attach(SimEndpoint& supply)
    {
        QObject::connect(&supply, &SimEndpoint::lineReceived, &supply, [this, &supply](const QString& line) {
            const QString mnemonic = line.left(4);
            bool silent = false;
            if (unanswered.value(mnemonic) > 0) {
                --unanswered[mnemonic];
                silent = true;
            }
            supply.faults().silent = silent;
            if (onLine)
                onLine(line);
        });
    }
};

struct StepWireFixture : LineHooks {
    ClosingSignal closing;
    SingleLink link{&closing};
    SimUdpSupply supply;

    StepWireFixture()
    {
        supply.listen();
        link.setLocalPort(0);
        link.BindLocalAddress(QStringLiteral("127.0.0.1"));
        link.udp().setRemote(QStringLiteral("127.0.0.1"), supply.port());
        link.setConnected(true);
        link.setUnloadConsole([] {});
        attach(supply);
    }

    std::shared_ptr<StepLink> stepLink() { return std::make_shared<LinkStepLink>(link); }
};
