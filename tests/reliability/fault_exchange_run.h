#pragma once
// Runs many exchanges of the console links against simulated supplies that
// answer late, short, garbled or from another port at random, and counts
// every reply the command's own good-reply test accepted but that is not
// what the asked supply holds for the asked command. Shared by the fault
// test (about a thousand exchanges) and its benchmark (ten thousand).
#include <QCoro/QCoroTask>
#include <QObject>

#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "link/command_set.h"
#include "link/multi_link.h"
#include "link/single_link.h"
#include "sim/sim_endpoint.h"
#include "sim/sim_serial_supply.h"
#include "sim/sim_udp_supply.h"

#include <QUdpSocket>

enum class InjectedFault { None, Late, Short, Garbled, OtherSender };

struct FaultCounts {
    int exchanges = 0;
    int accepted = 0;       // passed the command's good-reply test, values right
    int rejected = 0;       // empty, or refused by the good-reply test
    int misattributed = 0;  // accepted, but another command's or supply's values
    int garbledAccepted = 0;// its own reply garbled, yet accepted (length-only tests)
    int injected[5] = {};   // by InjectedFault
    int droppedDatagrams = 0;

    void add(const FaultCounts& o)
    {
        exchanges += o.exchanges;
        accepted += o.accepted;
        rejected += o.rejected;
        misattributed += o.misattributed;
        garbledAccepted += o.garbledAccepted;
        for (int i = 0; i < 5; ++i)
            injected[i] += o.injected[i];
        droppedDatagrams += o.droppedDatagrams;
    }
    QString summary() const
    {
        return QStringLiteral("%1 exchanges: %2 accepted, %3 rejected, %4 misattributed, %5 garbled accepted; "
                              "injected late %6 short %7 garbled %8 other-sender %9; %10 datagrams dropped")
            .arg(exchanges)
            .arg(accepted)
            .arg(rejected)
            .arg(misattributed)
            .arg(garbledAccepted)
            .arg(injected[int(InjectedFault::Late)])
            .arg(injected[int(InjectedFault::Short)])
            .arg(injected[int(InjectedFault::Garbled)])
            .arg(injected[int(InjectedFault::OtherSender)])
            .arg(droppedDatagrams);
    }
};

// Draws one fault per received line (each kind with probability `share`) and
// sets the endpoint's fault options for that line's reply.
class RandomFaults {
public:
    RandomFaults(SimEndpoint& supply, quint32 seed, double share, int lateMs, bool otherSenderPossible)
        : rng_(seed)
    {
        QObject::connect(&supply, &SimEndpoint::lineReceived, &supply,
                         [this, &supply, share, lateMs, otherSenderPossible](const QString&) {
                             std::uniform_real_distribution<double> unit(0.0, 1.0);
                             const double u = unit(rng_);
                             InjectedFault f = InjectedFault::None;
                             if (u < share)
                                 f = InjectedFault::Late;
                             else if (u < 2 * share)
                                 f = InjectedFault::Short;
                             else if (u < 3 * share)
                                 f = InjectedFault::Garbled;
                             else if (u < 4 * share && otherSenderPossible)
                                 f = InjectedFault::OtherSender;
                             SimFaults& o = supply.faults();
                             o.delayMs = f == InjectedFault::Late ? lateMs : 0;
                             o.truncate = f == InjectedFault::Short;
                             o.garble = f == InjectedFault::Garbled;
                             o.otherPort = f == InjectedFault::OtherSender;
                             last = f;
                         });
    }
    InjectedFault last = InjectedFault::None;

private:
    std::mt19937 rng_;
};

// The commands the run rotates through: every reply layout with data.
struct FaultCommand {
    const char* mnemonic;
    const char* parameter;
    int minLength;
};
inline const FaultCommand FaultCommands[] = {
    {"GETD", "", GetdMinLength},
    {"GALL", "", GallMinLength},
    {"GETS", "1", GetsMinLength},
    {"GOVP", "", LimitReadMinLength},
};

// What a reply says, decoded the way the consoles decode it; nothing when the
// command's good-reply test refuses it (or a limit decodes as 0, which the
// console asks again).
inline std::optional<QString> AcceptedValues(const QString& mnemonic, const QString& reply)
{
    if (mnemonic == QLatin1String("GETD")) {
        const GetdReading r = DecodeGetd(reply);
        if (!IsGoodGetd(reply) || !r.valid)
            return std::nullopt;
        return QStringLiteral("%1 %2 %3").arg(r.volts).arg(r.amps).arg(int(r.constantVoltage));
    }
    if (mnemonic == QLatin1String("GALL")) {
        if (!IsGoodGall(reply))
            return std::nullopt;
        const GallStatus s = DecodeGall(reply);
        return QStringLiteral("%1 %2 %3 %4 %5 %6")
            .arg(s.rangeDigit)
            .arg(s.upperVoltageLimit)
            .arg(s.upperCurrentLimit)
            .arg(s.presetVoltage[0])
            .arg(s.presetVoltage[1])
            .arg(s.presetCurrent[2]);
    }
    if (mnemonic == QLatin1String("GETS")) {
        if (!IsGoodGets(reply))
            return std::nullopt;
        const PresetSetting p = DecodeGets(reply);
        return QStringLiteral("%1 %2").arg(p.volts).arg(p.amps);
    }
    if (!IsGoodLimitRead(reply) || DecodeGovp(reply) == 0.0f)
        return std::nullopt;
    return QString::number(DecodeGovp(reply));
}

// Gives a supply values no other supply of the run has, so any reply shows
// whose it is.
inline void SignSupply(SimEndpoint& supply, int index)
{
    SupplyModel& m = supply.model();
    m.setLoadOhms(1000.0); // constant voltage: the reading is preset A's voltage
    m.setPresetVolts(0, 1.0f + 0.25f * float(index));
    m.setPresetVolts(1, 2.0f + 0.125f * float(index));
    m.setPresetAmps(1, 0.1f + 0.01f * float(index));
    m.setPresetAmps(2, 0.2f + 0.02f * float(index));
    m.setUpperVoltageLimit(15.9f - 0.05f * float(index));
}

// One exchange's verdict against what the supply holds.
inline void Judge(FaultCounts& counts, const QString& mnemonic, const QString& reply, const QByteArray& expectedReply,
                  InjectedFault ownFault)
{
    ++counts.exchanges;
    ++counts.injected[int(ownFault)];
    const std::optional<QString> got = AcceptedValues(mnemonic, reply);
    if (!got) {
        ++counts.rejected;
        return;
    }
    const std::optional<QString> want = AcceptedValues(mnemonic, QString::fromLatin1(expectedReply));
    if (got == want)
        ++counts.accepted;
    else if (ownFault == InjectedFault::Garbled)
        ++counts.garbledAccepted;
    else
        ++counts.misattributed;
}

// The single console's link: `count` exchanges, rotating the commands.
inline QCoro::Task<void> RunSingleLinkFaults(SingleLink* link, SimEndpoint* supply, RandomFaults* faults, int count,
                                             float timeout, FaultCounts* counts)
{
    for (int i = 0; i < count; ++i) {
        const FaultCommand& c = FaultCommands[i % 4];
        const QString command = QLatin1String(c.mnemonic);
        const QString parameter = QLatin1String(c.parameter);
        const QByteArray expected = supply->model().handle((command + parameter).toLatin1());
        const QString reply = co_await link->SendCommand(command, parameter, c.minLength, timeout);
        Judge(*counts, command, reply, expected, faults->last);
    }
    counts->droppedDatagrams = link->udp().droppedDatagrams();
}

// The multi console's link over several supplies, aimed at each in turn; the
// reply buffer is emptied before each send, as the multi console does.
struct MultiTarget {
    SimEndpoint* supply;
    RandomFaults* faults;
    QString host;
    quint16 port;
};
inline QCoro::Task<void> RunMultiLinkFaults(MultiLink* link, std::vector<MultiTarget> targets, int count,
                                            float timeout, FaultCounts* counts)
{
    for (int i = 0; i < count; ++i) {
        const MultiTarget& t = targets[size_t(i) % targets.size()];
        // Each supply sees every command in turn, not always the same one.
        const FaultCommand& c = FaultCommands[(i / int(targets.size()) + i) % 4];
        const QString command = QLatin1String(c.mnemonic);
        const QString parameter = QLatin1String(c.parameter);
        const QByteArray expected = t.supply->model().handle((command + parameter).toLatin1());
        link->setRemote(t.host, t.port);
        link->replies().clear();
        const QString reply = co_await link->MultiSendCommand(command, parameter, c.minLength, timeout);
        Judge(*counts, command, reply, expected, t.faults->last);
    }
    counts->droppedDatagrams = link->udp().droppedDatagrams();
}

// Aims the single console's link at a supply on UDP from one fixed free
// loopback port, so a late reply can still reach the socket.
inline void AimSingleLinkUdp(SingleLink& link, const SimUdpSupply& supply)
{
    {
        QUdpSocket probe;
        probe.bind(QHostAddress::LocalHost, 0);
        link.setLocalPort(probe.localPort());
    }
    link.BindLocalAddress(QStringLiteral("127.0.0.1"));
    link.udp().setRemote(QStringLiteral("127.0.0.1"), supply.port());
    link.setConnected(true);
}

// Puts the single console's link on a supply's pseudo-terminal.
inline void AimSingleLinkSerial(SingleLink& link, const SimSerialSupply& supply)
{
    link.setLinkMode(0);
    link.setConnected(true);
    link.serial().setDevicePath(supply.slavePath());
}

// `count` signed supplies on loopback with random faults, as targets of the
// multi console's link. Empty targets when a supply cannot listen.
struct FaultySupplies {
    std::vector<std::unique_ptr<SimUdpSupply>> supplies;
    std::vector<std::unique_ptr<RandomFaults>> faults;
    std::vector<MultiTarget> targets;

    FaultySupplies(int count, double share, int lateMs)
    {
        for (int k = 0; k < count; ++k) {
            supplies.push_back(std::make_unique<SimUdpSupply>());
            SimUdpSupply& s = *supplies.back();
            if (!s.listen()) {
                targets.clear();
                return;
            }
            SignSupply(s, k);
            faults.push_back(std::make_unique<RandomFaults>(s, quint32(11 + k), share, lateMs, true));
            targets.push_back({&s, faults.back().get(), QStringLiteral("127.0.0.1"), s.port()});
        }
    }
};
