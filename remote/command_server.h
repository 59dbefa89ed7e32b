#pragma once
#include <QObject>

#include <memory>

#include "remote/scpi_interpreter.h"
#include "remote/server_address.h"

class QTcpServer;
struct ServerClient;

// The command server: line-oriented text over TCP as raw-socket instruments
// speak it (LF-terminated lines and answers), many clients at once, each on
// its own connection socket read and written directly (one read per
// readable burst, the answers of a burst sent in one write). Each client's
// lines run one at a time in its own sequence, so a slow command of one
// client never holds up another, and in slices of at most kSliceNs before
// the event loop gets its turn, so the consoles' polls keep their cadence
// whatever clients send.
//
// Bounded per client: a line longer than kMaxLine is dropped (-223); a
// client that sends faster than it reads answers stops being read until it
// catches up, so its backlog stays on its side of the connection. A client
// that shuts its write side gets every line it sent worked through and
// answered before the connection closes.
//
// Slots: at most kMaxClients connections. With a token, a connection that
// has not authenticated within authTimeoutMs is closed, at most
// kMaxUnauthenticated wait at once, and the oldest of them makes room for a
// newcomer when the table is full; a wrong token holds the connection's
// answer back authFailDelayMs, and kMaxAuthFailures of them close it (each
// logged with the peer, never the token). Connections use TCP keep-alive,
// so a peer that vanished frees its slot.
class CommandServer : public QObject {
    Q_OBJECT
public:
    struct Options {
        ServerAddress address;
        ScpiAccess access;
        ScpiIdentity identity;
        int authTimeoutMs = 10000;
        int authFailDelayMs = 1000;
    };
    static constexpr int kMaxClients = 32;
    static constexpr int kMaxUnauthenticated = 8;
    static constexpr int kMaxAuthFailures = 3;
    static constexpr qsizetype kMaxLine = 64 * 1024;
    static constexpr qint64 kMaxUnsent = 256 * 1024;
    static constexpr qint64 kSliceNs = 1000000;
    // Keep-alive: first probe after this many idle seconds, then every
    // kKeepAliveIntervalS, the peer given up after kKeepAliveProbes.
    static constexpr int kKeepAliveIdleS = 60;
    static constexpr int kKeepAliveIntervalS = 10;
    static constexpr int kKeepAliveProbes = 3;

    CommandServer(BenchControl& bench, Options options, QObject* parent = nullptr);
    ~CommandServer() override;

    // Starts listening. Refuses an address beyond loopback without a token,
    // and reports a port that cannot be had.
    bool listen(QString* error);
    quint16 port() const;
    const Options& options() const { return options_; }
    int clientCount() const { return int(clients_.size()); }

signals:
    void clientCountChanged(int count);

private:
    void accept(qintptr descriptor);
    bool makeRoom();
    void readFrom(const std::shared_ptr<ServerClient>& client);
    void work(const std::shared_ptr<ServerClient>& client);
    void later(const std::shared_ptr<ServerClient>& client);
    QCoro::Task<void> runWaiting(std::shared_ptr<ServerClient> client);
    bool flush(const std::shared_ptr<ServerClient>& client);
    void afterLine(const std::shared_ptr<ServerClient>& client);
    void drop(const std::shared_ptr<ServerClient>& client, const char* why);

    BenchControl& bench_;
    Options options_;
    std::shared_ptr<ScpiShared> shared_ = std::make_shared<ScpiShared>();
    QTcpServer* server_ = nullptr;
    QList<std::shared_ptr<ServerClient>> clients_;
};
