#pragma once
// The remote interfaces over whatever consoles a test attaches: the bench
// events the consoles report to, the bench, and a command server on a free
// loopback port.
#include <memory>

#include "remote/command_server.h"
#include "remote/remote_bench.h"
#include "sim/sim_endpoint.h"

// The lines a simulated supply received that start with `mnemonic`, in order.
inline QStringList LinesOf(const SimEndpoint& supply, const QString& mnemonic)
{
    QStringList out;
    for (const QString& line : supply.received())
        if (line.startsWith(mnemonic))
            out.append(line);
    return out;
}

class RemoteFixture {
public:
    BenchEvents events;
    RemoteBench bench{&events};
    std::unique_ptr<CommandServer> server;
    int authTimeoutMs = 10000;
    int authFailDelayMs = 1000;

    bool listen(ScpiAccess access = {}, const QString& address = QStringLiteral("127.0.0.1:0"))
    {
        CommandServer::Options o;
        o.address = *ParseServerAddress(address, true);
        o.access = access;
        o.authTimeoutMs = authTimeoutMs;
        o.authFailDelayMs = authFailDelayMs;
        o.identity = {QStringLiteral("KRN"), QStringLiteral("KRN Control"), QStringLiteral("testhost"),
                      QStringLiteral("1.0.0")};
        server = std::make_unique<CommandServer>(bench, o);
        QString error;
        if (!server->listen(&error)) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        return true;
    }
    quint16 port() const { return server->port(); }
};
