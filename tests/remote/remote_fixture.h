#pragma once
// The remote interfaces over whatever consoles a test attaches: the bench
// events the consoles report to, the bench, and a command server on a free
// loopback port.
#include <memory>

#include "remote/command_server.h"
#include "remote/remote_bench.h"

class RemoteFixture {
public:
    BenchEvents events;
    RemoteBench bench{&events};
    std::unique_ptr<CommandServer> server;

    bool listen(ScpiAccess access = {}, const QString& address = QStringLiteral("127.0.0.1:0"))
    {
        CommandServer::Options o;
        o.address = *ParseServerAddress(address, true);
        o.access = access;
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
