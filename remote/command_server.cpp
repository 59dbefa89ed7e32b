#include "remote/command_server.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTimer>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <utility>

#include "remote/remote_log.h"

// One connected client: its connection, its interpreter, what it sent that
// is not worked through yet and the answers not sent yet.
struct ServerClient {
    ServerClient(int descriptor, BenchControl& bench, const CommandServer::Options& options,
                 std::shared_ptr<ScpiShared> shared)
        : fd(descriptor), interpreter(bench, options.access, options.identity, std::move(shared))
    {
    }
    int fd = -1;
    QString peer;
    QSocketNotifier* reader = nullptr;
    QSocketNotifier* writer = nullptr;
    QTimer* authTimer = nullptr;
    ScpiInterpreter interpreter;
    QByteArray in;          // received; worked through up to inPos
    qsizetype inPos = 0;
    bool discarding = false; // dropping the rest of an overlong line
    bool discardHeldQuery = false;
    QByteArray out;         // answers; sent up to outPos
    qsizetype outPos = 0;
    ScpiInterpreter::LineRun run;
    bool inLine = false;    // run holds a line not through yet
    bool eof = false;       // the client shut its write side
    bool waiting = false;   // a setting waits for its console
    bool posted = false;    // the rest of the work is queued
    bool paused = false;    // held back after a wrong token
    bool closing = false;   // closes once its answers are out
    bool gone = false;
    int failuresSeen = 0;

    qsizetype unread() const { return in.size() - inPos; }
    qsizetype unsent() const { return out.size() - outPos; }
};

namespace {

constexpr qsizetype kChunk = 64 * 1024;
// Received and not worked through: a whole line of the longest kind and a
// chunk more, so a line's end is always seen.
constexpr qsizetype kMaxUnread = CommandServer::kMaxLine + 2 * kChunk;

// Takes each connection's descriptor as it comes, without a QTcpSocket.
class Listener : public QTcpServer {
public:
    // Who takes each new connection's descriptor.
    void setTaker(std::function<void(qintptr)> take) { take_ = std::move(take); }

protected:
    void incomingConnection(qintptr descriptor) override { take_(descriptor); }

private:
    std::function<void(qintptr)> take_;
};

QString PeerOf(int fd)
{
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return QStringLiteral("?");
    QHostAddress host(reinterpret_cast<sockaddr*>(&address));
    const quint16 port = address.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port)
                                                      : ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    return host.toString() + QLatin1Char(':') + QString::number(port);
}

void SetUpConnection(int fd)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    int one = 1;
    // Answers go out as they are made; each burst's in one write anyway.
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // A peer that vanished (cable, crash, suspended laptop) frees its slot.
    ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);
    int idle = CommandServer::kKeepAliveIdleS;
    int interval = CommandServer::kKeepAliveIntervalS;
    int probes = CommandServer::kKeepAliveProbes;
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
}

bool HoldsQuery(const char* data, qsizetype size)
{
    return size > 0 && std::memchr(data, '?', size_t(size)) != nullptr;
}

} // namespace

CommandServer::CommandServer(BenchControl& bench, Options options, QObject* parent)
    : QObject(parent), bench_(bench), options_(std::move(options))
{
}

CommandServer::~CommandServer()
{
    // Taken first: nothing of this object may run for them any more.
    const QList<std::shared_ptr<ServerClient>> clients = std::exchange(clients_, {});
    for (const auto& c : clients) {
        c->gone = true;
        if (c->reader)
            c->reader->setEnabled(false);
        if (c->writer)
            c->writer->setEnabled(false);
        ::close(c->fd);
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
    auto* listener = new Listener;
    listener->setParent(this);
    listener->setTaker([this](qintptr descriptor) { accept(descriptor); });
    server_ = listener;
    server_->setProxy(QNetworkProxy::NoProxy);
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

bool CommandServer::makeRoom()
{
    std::shared_ptr<ServerClient> oldestWaiting;
    int waiting = 0;
    for (const auto& c : clients_) {
        if (c->interpreter.authenticated())
            continue;
        if (!oldestWaiting)
            oldestWaiting = c;
        ++waiting;
    }
    // Those who have not shown the token never keep the owner out.
    if (waiting >= kMaxUnauthenticated || (clients_.size() >= kMaxClients && oldestWaiting)) {
        drop(oldestWaiting, "closed to make room: not authenticated");
        return true;
    }
    return clients_.size() < kMaxClients;
}

void CommandServer::accept(qintptr descriptor)
{
    const int fd = int(descriptor);
    if (!makeRoom()) {
        qCWarning(lcRemote, "command server: client %s refused, %d connected", qPrintable(PeerOf(fd)),
                  int(clients_.size()));
        ::close(fd);
        return;
    }
    SetUpConnection(fd);
    auto c = std::make_shared<ServerClient>(fd, bench_, options_, shared_);
    c->peer = PeerOf(fd);
    clients_.append(c);
    qCInfo(lcRemote, "command server: client %s", qPrintable(c->peer));
    const std::weak_ptr<ServerClient> weak = c;
    c->reader = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(c->reader, &QSocketNotifier::activated, this, [this, weak] {
        if (auto client = weak.lock()) {
            readFrom(client);
            work(client);
        }
    });
    c->writer = new QSocketNotifier(fd, QSocketNotifier::Write, this);
    c->writer->setEnabled(false);
    connect(c->writer, &QSocketNotifier::activated, this, [this, weak] {
        if (auto client = weak.lock())
            if (flush(client))
                work(client);
    });
    if (!c->interpreter.authenticated()) {
        c->authTimer = new QTimer(this);
        c->authTimer->setSingleShot(true);
        connect(c->authTimer, &QTimer::timeout, this, [this, weak] {
            if (auto client = weak.lock(); client && !client->interpreter.authenticated())
                drop(client, "closed: no token in time");
        });
        c->authTimer->start(options_.authTimeoutMs);
    }
    emit clientCountChanged(int(clients_.size()));
}

void CommandServer::readFrom(const std::shared_ptr<ServerClient>& c)
{
    while (!c->gone && !c->eof && c->unread() < kMaxUnread) {
        if (c->inPos > 0 && c->inPos == c->in.size()) {
            c->in.resize(0);
            c->inPos = 0;
        }
        const qsizetype have = c->in.size();
        c->in.resize(have + kChunk);
        const ssize_t n = ::recv(c->fd, c->in.data() + have, size_t(kChunk), MSG_DONTWAIT);
        c->in.resize(have + std::max<ssize_t>(n, 0));
        if (n > 0) {
            // A short read took all there was: no second call to learn so.
            if (n < kChunk)
                return;
            continue;
        }
        if (n == 0) {
            c->eof = true;
            c->reader->setEnabled(false);
            return;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            drop(c, "read failed");
        return;
    }
}

bool CommandServer::flush(const std::shared_ptr<ServerClient>& c)
{
    while (!c->gone && c->unsent() > 0) {
        const ssize_t n = ::send(c->fd, c->out.constData() + c->outPos, size_t(c->unsent()), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
            c->outPos += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            c->writer->setEnabled(true);
            return true;
        }
        drop(c, "write failed");
        return false;
    }
    if (c->gone)
        return false;
    c->out.resize(0);
    c->outPos = 0;
    c->writer->setEnabled(false);
    return true;
}

void CommandServer::later(const std::shared_ptr<ServerClient>& c)
{
    if (c->posted)
        return;
    c->posted = true;
    QMetaObject::invokeMethod(
        this,
        [this, weak = std::weak_ptr<ServerClient>(c)] {
            if (auto client = weak.lock()) {
                client->posted = false;
                work(client);
            }
        },
        Qt::QueuedConnection);
}

QCoro::Task<void> CommandServer::runWaiting(std::shared_ptr<ServerClient> c)
{
    co_await c->interpreter.runWaiting(&c->run);
    c->waiting = false;
    // Gone too when the server is.
    if (!c->gone)
        work(c);
}

void CommandServer::afterLine(const std::shared_ptr<ServerClient>& c)
{
    if (c->authTimer && c->interpreter.authenticated()) {
        c->authTimer->deleteLater();
        c->authTimer = nullptr;
    }
    const int failures = c->interpreter.authFailures();
    if (failures <= c->failuresSeen)
        return;
    c->failuresSeen = failures;
    qCWarning(lcRemote, "command server: wrong token from %s (%d of %d)", qPrintable(c->peer), failures,
              kMaxAuthFailures);
    if (failures >= kMaxAuthFailures) {
        // Its answers go out; nothing more it sent is read.
        qCWarning(lcRemote, "command server: %s closed after %d wrong tokens", qPrintable(c->peer), failures);
        c->closing = true;
        c->eof = true;
        c->reader->setEnabled(false);
        c->in.resize(0);
        c->inPos = 0;
        c->discarding = false;
        return;
    }
    // Guessing is slowed down: this answer and the next line wait.
    c->paused = true;
    QTimer::singleShot(options_.authFailDelayMs, this, [this, weak = std::weak_ptr<ServerClient>(c)] {
        if (auto client = weak.lock(); client && !client->gone) {
            client->paused = false;
            work(client);
        }
    });
}

void CommandServer::work(const std::shared_ptr<ServerClient>& c)
{
    if (c->gone || c->waiting || c->paused)
        return;
    QElapsedTimer clock;
    clock.start();
    bool full = false;
    for (;;) {
        if (c->unsent() >= kMaxUnsent) {
            full = true; // resumed once the client has read
            break;
        }
        if (c->inLine) {
            const ScpiInterpreter::Step step = c->interpreter.advance(&c->run, clock, kSliceNs);
            if (step == ScpiInterpreter::Step::Wait) {
                c->waiting = true;
                flush(c);
                runWaiting(c);
                return;
            }
            if (step == ScpiInterpreter::Step::Yield) {
                later(c);
                break;
            }
            c->inLine = false;
            if (const std::optional<QByteArray> answer = c->interpreter.answer(c->run)) {
                c->out += *answer;
                c->out += '\n';
            }
            c->run = {};
            afterLine(c);
            if (c->paused || c->closing)
                break;
            if (clock.nsecsElapsed() > kSliceNs) {
                later(c);
                break;
            }
            continue;
        }
        const char* begin = c->in.constData() + c->inPos;
        const qsizetype unread = c->unread();
        const char* lf = unread > 0 ? static_cast<const char*>(std::memchr(begin, '\n', size_t(unread))) : nullptr;
        const qsizetype length = lf ? lf - begin : unread;
        if (c->discarding) {
            c->discardHeldQuery = c->discardHeldQuery || HoldsQuery(begin, length);
            c->inPos += lf ? length + 1 : length;
            if (!lf && !c->eof)
                break;
            c->discarding = false;
            if (const std::optional<QString> answer = c->interpreter.dropOverlongLine(c->discardHeldQuery))
                c->out += answer->toUtf8() + '\n';
            continue;
        }
        // A CR before the LF is not part of the line.
        const qsizetype kept = length > 0 && begin[length - 1] == '\r' ? length - 1 : length;
        if (kept > kMaxLine) {
            c->discarding = true;
            c->discardHeldQuery = false;
            continue;
        }
        if (lf || (c->eof && unread > 0)) {
            // The last line of a client that shut its write side needs no LF.
            c->interpreter.begin(QByteArrayView(begin, length), &c->run);
            c->inPos += lf ? length + 1 : length;
            c->inLine = true;
            continue;
        }
        if (c->eof)
            c->closing = true;
        break;
    }
    if (c->inPos > kChunk || (c->inPos > 0 && c->inPos == c->in.size())) {
        c->in.remove(0, c->inPos);
        c->inPos = 0;
    }
    if (!c->paused && !flush(c))
        return;
    // The connection took it all at once: there is room again.
    if (full && c->unsent() < kMaxUnsent)
        later(c);
    if (c->closing && !c->inLine && c->unsent() == 0) {
        drop(c, c->failuresSeen >= kMaxAuthFailures ? "closed after wrong tokens" : "done");
        return;
    }
    if (!c->eof)
        c->reader->setEnabled(c->unread() < kMaxUnread && c->unsent() < kMaxUnsent);
}

void CommandServer::drop(const std::shared_ptr<ServerClient>& c, const char* why)
{
    if (c->gone)
        return;
    c->gone = true;
    // Deleted later: this may run inside one of their own signals.
    for (QObject* o : {static_cast<QObject*>(c->reader), static_cast<QObject*>(c->writer),
                       static_cast<QObject*>(c->authTimer)}) {
        if (auto* n = qobject_cast<QSocketNotifier*>(o))
            n->setEnabled(false);
        if (o)
            o->deleteLater();
    }
    c->reader = c->writer = nullptr;
    c->authTimer = nullptr;
    ::close(c->fd);
    clients_.removeAll(c);
    qCInfo(lcRemote, "command server: client %s left (%s), %d connected", qPrintable(c->peer), why,
           int(clients_.size()));
    emit clientCountChanged(int(clients_.size()));
}
