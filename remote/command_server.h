#pragma once
#include <QObject>
#include <QPointer>

#include <memory>

#include "remote/scpi_interpreter.h"
#include "remote/server_address.h"

class QTcpServer;
struct ServerClient;

// The command server: line-oriented text over TCP as raw-socket instruments
// speak it (LF-terminated lines and answers), many clients at once. Each
// client's lines run one at a time in its own sequence, so a slow command of
// one client never holds up another. Bounded per client: a line longer than
// kMaxLine is dropped (-223); a client that sends faster than it reads
// answers stops being read until it catches up, so its backlog stays on its
// side of the connection.
class CommandServer : public QObject {
    Q_OBJECT
public:
    struct Options {
        ServerAddress address;
        ScpiAccess access;
        ScpiIdentity identity;
    };
    static constexpr int kMaxClients = 32;
    static constexpr qsizetype kMaxLine = 64 * 1024;
    static constexpr int kMaxPendingLines = 64;
    static constexpr qint64 kMaxUnsent = 256 * 1024;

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
    void accept();
    void readFrom(const std::shared_ptr<ServerClient>& client);
    void pump(const std::shared_ptr<ServerClient>& client);
    void drop(const std::shared_ptr<ServerClient>& client);

    BenchControl& bench_;
    Options options_;
    QTcpServer* server_ = nullptr;
    QList<std::shared_ptr<ServerClient>> clients_;
};
