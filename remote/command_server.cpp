#include "remote/command_server.h"

#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>

#include <sys/socket.h>

#include <utility>

#include "remote/remote_log.h"

// One connected client: its socket, its interpreter and its line queue.
struct ServerClient {
    ServerClient(QTcpSocket* s, BenchControl& bench, const CommandServer::Options& options)
        : socket(s), interpreter(bench, options.access, options.identity)
    {
    }
    struct Line {
        QByteArray text;
        bool overlong = false;
        bool heldQuery = false;
    };
    QPointer<QTcpSocket> socket;
    ScpiInterpreter interpreter;
    QByteArray partial;
    bool discarding = false;   // dropping the rest of an overlong line
    bool discardHeldQuery = false;
    QList<Line> lines;
    bool running = false;
    bool gone = false;
};

namespace {

// Sends an answer straight to the connection when nothing of an earlier one
// waits in Qt's buffer: one system call, where a buffered write would also
// switch the event loop's write notifier on and off again for each answer.
// What the connection does not take now goes through the buffer.
void SendAnswer(QTcpSocket* socket, const QByteArray& answer)
{
    qsizetype sent = 0;
    const qintptr fd = socket->socketDescriptor();
    if (fd >= 0 && socket->bytesToWrite() == 0) {
        const ssize_t n = ::send(int(fd), answer.constData(), size_t(answer.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0)
            sent = n;
    }
    if (sent < answer.size())
        socket->write(answer.constData() + sent, answer.size() - sent);
}

// Runs a client's lines in order until none is left, the client is gone, or
// it has not read what it was sent so far.
QCoro::Task<void> ServeLines(std::shared_ptr<ServerClient> client, std::function<void()> readMore)
{
    client->running = true;
    for (;;) {
        if (client->gone || !client->socket)
            break;
        if (client->lines.isEmpty()) {
            readMore();
            if (client->lines.isEmpty())
                break;
        }
        if (client->socket->bytesToWrite() >= CommandServer::kMaxUnsent)
            break; // resumed by bytesWritten
        const ServerClient::Line line = client->lines.takeFirst();
        std::optional<QString> answer;
        if (line.overlong)
            answer = client->interpreter.dropOverlongLine(line.heldQuery);
        else
            answer = co_await client->interpreter.execute(QString::fromUtf8(line.text));
        if (answer && client->socket && !client->gone)
            SendAnswer(client->socket, answer->toUtf8() + '\n');
    }
    client->running = false;
}

} // namespace

CommandServer::CommandServer(BenchControl& bench, Options options, QObject* parent)
    : QObject(parent), bench_(bench), options_(std::move(options))
{
}

CommandServer::~CommandServer()
{
    // Taken first: closing a connection reports it at once, and nothing of
    // this object may run for it any more.
    const QList<std::shared_ptr<ServerClient>> clients = std::exchange(clients_, {});
    for (const auto& client : clients) {
        client->gone = true;
        if (client->socket) {
            client->socket->disconnect(this);
            client->socket->abort();
        }
    }
}

bool CommandServer::listen(QString* error)
{
    if (!IsLoopbackOnly(options_.address.host) && options_.access.token.isEmpty()) {
        *error = QStringLiteral("the command server listens beyond this machine (%1) only with a token (--scpi-token)")
                     .arg(options_.address.host.toString());
        return false;
    }
    delete server_;
    server_ = new QTcpServer(this);
    server_->setProxy(QNetworkProxy::NoProxy);
    server_->setMaxPendingConnections(kMaxClients);
    connect(server_, &QTcpServer::newConnection, this, &CommandServer::accept);
    if (!server_->listen(options_.address.host, options_.address.port)) {
        *error = QStringLiteral("the command server cannot listen on %1: %2")
                     .arg(options_.address.text(), server_->errorString());
        return false;
    }
    qCInfo(lcRemote, "command server on %s%s%s", qPrintable(options_.address.host.toString()),
           options_.access.readOnly ? ", read-only" : "", options_.access.token.isEmpty() ? "" : ", with a token");
    return true;
}

quint16 CommandServer::port() const
{
    return server_ ? server_->serverPort() : 0;
}

void CommandServer::accept()
{
    while (server_->hasPendingConnections()) {
        QTcpSocket* socket = server_->nextPendingConnection();
        if (clients_.size() >= kMaxClients) {
            qCInfo(lcRemote, "command server: client refused, %d connected", int(clients_.size()));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        socket->setProxy(QNetworkProxy::NoProxy);
        // Qt stops taking data from the connection once this much waits.
        socket->setReadBufferSize(kMaxLine);
        auto client = std::make_shared<ServerClient>(socket, bench_, options_);
        clients_.append(client);
        qCInfo(lcRemote, "command server: client %s:%u", qPrintable(socket->peerAddress().toString()),
               unsigned(socket->peerPort()));
        std::weak_ptr<ServerClient> weak = client;
        connect(socket, &QTcpSocket::readyRead, this, [this, weak] {
            if (auto c = weak.lock()) {
                readFrom(c);
                pump(c);
            }
        });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, weak] {
            if (auto c = weak.lock())
                pump(c);
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, weak] {
            if (auto c = weak.lock())
                drop(c);
        });
        emit clientCountChanged(int(clients_.size()));
        if (socket->bytesAvailable() > 0) {
            readFrom(client);
            pump(client);
        }
    }
}

void CommandServer::readFrom(const std::shared_ptr<ServerClient>& c)
{
    QTcpSocket* socket = c->socket;
    if (!socket)
        return;
    while (c->lines.size() < kMaxPendingLines && socket->bytesAvailable() > 0) {
        if (c->discarding) {
            const QByteArray piece = socket->readLine(4096);
            if (piece.isEmpty())
                break;
            c->discardHeldQuery = c->discardHeldQuery || piece.contains('?');
            if (piece.endsWith('\n')) {
                c->discarding = false;
                c->lines.append({QByteArray(), true, c->discardHeldQuery});
            }
            continue;
        }
        // Qt keeps at most kMaxLine waiting, so a line read whole is bounded
        // too (and read without a buffer of the limit's size for each line).
        const QByteArray piece = socket->canReadLine() ? socket->readLine() : socket->readAll();
        if (piece.isEmpty())
            break;
        c->partial += piece;
        if (c->partial.endsWith('\n') && c->partial.size() <= kMaxLine) {
            c->partial.chop(1);
            c->lines.append({c->partial, false, false});
            c->partial.clear();
        } else if (c->partial.endsWith('\n')) {
            c->lines.append({QByteArray(), true, c->partial.contains('?')});
            c->partial.clear();
        } else if (c->partial.size() >= kMaxLine) {
            c->discarding = true;
            c->discardHeldQuery = c->partial.contains('?');
            c->partial.clear();
        }
    }
}

void CommandServer::pump(const std::shared_ptr<ServerClient>& c)
{
    if (c->running || c->gone)
        return;
    ServeLines(c, [this, weak = std::weak_ptr<ServerClient>(c)] {
        if (auto client = weak.lock())
            readFrom(client);
    });
}

void CommandServer::drop(const std::shared_ptr<ServerClient>& c)
{
    c->gone = true;
    clients_.removeAll(c);
    if (c->socket)
        c->socket->deleteLater();
    qCInfo(lcRemote, "command server: a client left, %d connected", int(clients_.size()));
    emit clientCountChanged(int(clients_.size()));
}
