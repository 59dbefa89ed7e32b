// krn-supply-sim: serves simulated supplies on UDP ports and pseudo-terminals
// until SIGINT or SIGTERM.
//
//   krn-supply-sim --udp 127.0.0.1:4001 --udp 127.0.0.1:4010-4013
//                  --serial /tmp/ttyKRN0 --range 0 --load 10
//                  [--drop 0.1] [--delay 50] [--truncate] [--garble]
//                  [--other-port] [--seed 7]
//
// Port 0 takes an ephemeral port. Each endpoint prints one line when ready,
// "ready udp 127.0.0.1:4001" or "ready serial /tmp/ttyKRN0".

#include "common/early_signals.h"
#include "common/signal_events.h"
#include "sim/sim_serial_supply.h"
#include "sim/sim_udp_supply.h"
#include "common/command_line.h"

#include <QCoreApplication>

#include <cstdio>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

void fail(const QString& message)
{
    std::fprintf(stderr, "krn-supply-sim: %s\n", qPrintable(message));
    std::exit(2);
}

struct UdpEndpointArg {
    QHostAddress host;
    quint16 first = 0;
    quint16 last = 0;
};

// "HOST:PORT" or "HOST:PORT-PORT".
bool parseUdp(const QString& text, UdpEndpointArg& endpoint)
{
    const qsizetype colon = text.lastIndexOf(u':');
    if (colon <= 0)
        return false;
    if (!endpoint.host.setAddress(text.left(colon)))
        return false;
    const QStringList ports = text.mid(colon + 1).split(u'-');
    if (ports.size() > 2)
        return false;
    bool ok1 = false, ok2 = true;
    const uint a = ports[0].toUInt(&ok1);
    const uint b = ports.size() == 2 ? ports[1].toUInt(&ok2) : a;
    if (!ok1 || !ok2 || a > 65535 || b > 65535 || b < a || (a == 0 && b != 0))
        return false;
    endpoint.first = quint16(a);
    endpoint.last = quint16(b);
    return true;
}

void ready(const QString& what)
{
    std::printf("ready %s\n", qPrintable(what));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    // Caught before anything else: a test that stops the simulator while it
    // still starts gets its clean end (the pseudo-terminal links removed).
    EarlySignals::install();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("krn-supply-sim");

    CommandLine line(QStringLiteral("krn-supply-sim"), QStringLiteral("krn-supply-sim [options]"),
                     QStringLiteral("Simulated programmable DC power supplies on UDP ports and pseudo-terminals,\n"
                                    "until SIGINT or SIGTERM. Each endpoint prints \"ready udp HOST:PORT\" or\n"
                                    "\"ready serial PATH\" once it serves."));
    line.value(QStringLiteral("udp"), QStringLiteral("HOST:PORT[-PORT]"),
               QStringLiteral("serve a supply on HOST:PORT, or one per port of a range (repeatable;\n"
                              "port 0: an ephemeral port)"))
        .value(QStringLiteral("serial"), QStringLiteral("PATH"),
               QStringLiteral("serve a supply on a pseudo-terminal linked at PATH (repeatable)"))
        .value(QStringLiteral("range"), QStringLiteral("0|1|2"),
               QStringLiteral("output range: 16 V/5 A, 27 V/3 A, 36 V/2.2 A (default 0)"))
        .value(QStringLiteral("load"), QStringLiteral("OHMS"), QStringLiteral("load resistance in ohms (default 10)"))
        .value(QStringLiteral("drop"), QStringLiteral("F"), QStringLiteral("share of replies dropped, 0 to 1 (default 0)"))
        .value(QStringLiteral("delay"), QStringLiteral("MS"), QStringLiteral("delay every reply by MS milliseconds"))
        .flag(QStringLiteral("truncate"), QStringLiteral("send only the first half of each reply"))
        .flag(QStringLiteral("garble"), QStringLiteral("garble every reply"))
        .flag(QStringLiteral("other-port"), QStringLiteral("answer UDP requests from a second port"))
        .value(QStringLiteral("seed"), QStringLiteral("N"), QStringLiteral("seed for dropped and garbled replies (default 1)"));
    line.section(QStringLiteral("Exit status"),
                 QStringLiteral("0 after SIGINT or SIGTERM, 2 for refused options or an endpoint that cannot\n"
                                "be served."));
    const CommandLine::Parsed options = line.parse(app.arguments());
    if (const std::optional<int> rc = line.finish(options))
        return *rc;
    bool ok = false;
    const int range = options.value(QStringLiteral("range"), QStringLiteral("0")).toInt(&ok);
    if (!ok || range < 0 || range > 2)
        fail("--range must be 0, 1 or 2");
    const double load = options.value(QStringLiteral("load"), QStringLiteral("10")).toDouble(&ok);
    if (!ok || load < 0)
        fail("--load must be a resistance in ohms");
    SimFaults faults;
    faults.dropFraction = options.value(QStringLiteral("drop"), QStringLiteral("0")).toDouble(&ok);
    if (!ok || faults.dropFraction < 0 || faults.dropFraction > 1)
        fail("--drop must be between 0 and 1");
    faults.delayMs = options.value(QStringLiteral("delay"), QStringLiteral("0")).toInt(&ok);
    if (!ok || faults.delayMs < 0)
        fail("--delay must be a number of milliseconds");
    faults.seed = options.value(QStringLiteral("seed"), QStringLiteral("1")).toUInt(&ok);
    if (!ok)
        fail("--seed must be a non-negative integer");
    faults.truncate = options.isSet(QStringLiteral("truncate"));
    faults.garble = options.isSet(QStringLiteral("garble"));
    faults.otherPort = options.isSet(QStringLiteral("other-port"));

    std::vector<UdpEndpointArg> udpEndpoints;
    for (const QString& text : options.values(QStringLiteral("udp"))) {
        UdpEndpointArg endpoint;
        if (!parseUdp(text, endpoint))
            fail(QString("bad --udp value \"%1\" (expected HOST:PORT or HOST:PORT-PORT)").arg(text));
        udpEndpoints.push_back(endpoint);
    }
    const QStringList serialPaths = options.values(QStringLiteral("serial"));
    if (udpEndpoints.empty() && serialPaths.isEmpty())
        fail("nothing to serve: give --udp and/or --serial");

    SignalEvents signalEvents;
    if (!signalEvents.installed())
        fail("cannot create the signal pipe");
    QObject::connect(&signalEvents, &SignalEvents::terminate, &app, &QCoreApplication::quit);

    auto setUp = [&](SimEndpoint& endpoint) {
        endpoint.model().setRange(range);
        endpoint.model().setLoadOhms(load);
        endpoint.faults() = faults;
    };

    std::vector<std::unique_ptr<SimUdpSupply>> udp;
    std::vector<std::unique_ptr<SimSerialSupply>> serial;
    for (const UdpEndpointArg& endpoint : udpEndpoints) {
        for (uint port = endpoint.first; port <= endpoint.last; ++port) {
            auto supply = std::make_unique<SimUdpSupply>();
            setUp(*supply);
            if (!supply->listen(endpoint.host, quint16(port)))
                fail(QString("cannot listen on %1:%2").arg(endpoint.host.toString()).arg(port));
            ready(QString("udp %1:%2").arg(endpoint.host.toString()).arg(supply->port()));
            udp.push_back(std::move(supply));
        }
    }
    for (const QString& path : serialPaths) {
        auto supply = std::make_unique<SimSerialSupply>();
        setUp(*supply);
        if (!supply->open(path)) {
            serial.clear(); // removes the links made so far
            fail(QString("cannot open a pseudo-terminal linked at %1").arg(path));
        }
        ready(QString("serial %1").arg(path));
        serial.push_back(std::move(supply));
    }

    const int rc = app.exec();
    serial.clear();
    udp.clear();
    return rc;
}
