// Figures for the datagram exchange: the time of one "GETD" exchange against
// the simulated supply on loopback, beside its raw limit in the same run (a
// plain C round trip to the same supply with a new socket each time, as the
// single console binds for every exchange), and the processor time used
// while an exchange waits for a reply that never comes. The peer is a plain
// C responder on a thread of its own, answering every line with a "GETD"
// reply of the simulated supply, so both clients meet the same fast peer and
// the figures show the clients' own cost.
#include "link/closing_signal.h"
#include "link/multi_link.h"
#include "link/single_link.h"
#include "sim/sim_udp_supply.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <thread>
#include <vector>

namespace {

QCoro::Task<std::vector<double>> TimeSingle(SingleLink *link, int count)
{
    std::vector<double> ms;
    QElapsedTimer clock;
    for (int i = 0; i < count; ++i) {
        clock.start();
        const QString reply = co_await link->SendCommand(QStringLiteral("GETD"), QString(), 13, 0.2f);
        ms.push_back(clock.nsecsElapsed() / 1e6);
        if (reply.size() != 13)
            std::printf("exchange %d: unexpected reply length %d\n", i, int(reply.size()));
    }
    co_return ms;
}

QCoro::Task<std::vector<double>> TimeMulti(MultiLink *link, int count)
{
    std::vector<double> ms;
    QElapsedTimer clock;
    for (int i = 0; i < count; ++i) {
        clock.start();
        co_await link->MultiSendCommand(QStringLiteral("GETD"), QString(), 13, 0.1f);
        ms.push_back(clock.nsecsElapsed() / 1e6);
    }
    co_return ms;
}

// The raw limit: socket, bind, send, wait for the reply, close, in plain C.
std::vector<double> TimeRaw(quint16 port, int count)
{
    std::vector<double> ms;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QElapsedTimer clock;
    for (int i = 0; i < count; ++i) {
        clock.start();
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        ::bind(fd, reinterpret_cast<const sockaddr *>(&local), sizeof local);
        ::sendto(fd, "GETD\r", 5, 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
        pollfd p{fd, POLLIN, 0};
        char reply[64];
        ssize_t n = -1;
        if (::poll(&p, 1, 200) == 1)
            n = ::recv(fd, reply, sizeof reply, 0);
        ::close(fd);
        ms.push_back(clock.nsecsElapsed() / 1e6);
        if (n != 13)
            std::printf("raw exchange %d: unexpected reply length %d\n", i, int(n));
    }
    return ms;
}

// Answers each datagram at once with `reply`, until a datagram "END\r".
void Respond(int fd, QByteArray reply)
{
    char line[256];
    for (;;) {
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t n = ::recvfrom(fd, line, sizeof line, 0, reinterpret_cast<sockaddr *>(&from), &fromLength);
        if (n == 4 && std::equal(line, line + 4, "END\r"))
            return;
        if (n > 0)
            ::sendto(fd, reply.constData(), size_t(reply.size()), 0, reinterpret_cast<const sockaddr *>(&from),
                     fromLength);
    }
}

int BoundLoopbackSocket(quint16 *port)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    *port = ntohs(address.sin_port);
    return fd;
}

double PrintFigures(const char *what, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    const double median = ms[ms.size() / 2];
    const double p99 = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    std::printf("%-48s n=%zu  median %.3f ms  p99 %.3f ms  max %.3f ms\n", what, ms.size(), median, p99, ms.back());
    return median;
}

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = 1000;
    ClosingSignal closing;
    SimUdpSupply model; // only for its reply
    quint16 port = 0;
    const int responder = BoundLoopbackSocket(&port);
    std::thread peer(Respond, responder, model.model().handle("GETD"));
    quint16 silentPort = 0;
    const int silent = BoundLoopbackSocket(&silentPort);

    SingleLink single(&closing);
    single.setLocalPort(0);
    single.setConnected(true);
    single.BindLocalAddress(QStringLiteral("127.0.0.1"));
    single.udp().setRemote(QStringLiteral("127.0.0.1"), port);
    const double raw = PrintFigures("GETD, raw C round trip (socket per exchange)", TimeRaw(port, count));
    const double one = PrintFigures("GETD, single console (socket per exchange)", QCoro::waitFor(TimeSingle(&single, count)));
    std::printf("single console: %.1f x the raw round trip (goal <= 3 x)\n", one / raw);

    MultiLink multi(&closing);
    multi.udp().setLocal(QHostAddress::LocalHost, 0);
    multi.setRemote(QStringLiteral("127.0.0.1"), port);
    PrintFigures("GETD, multi console (socket kept open)", QCoro::waitFor(TimeMulti(&multi, count)));

    single.udp().setRemote(QStringLiteral("127.0.0.1"), silentPort);
    QElapsedTimer wall;
    const double cpuBefore = CpuSeconds();
    wall.start();
    QCoro::waitFor(single.SendCommand(QStringLiteral("GALL"), QString(), 54, 0.6f));
    const double wallSeconds = wall.nsecsElapsed() / 1e9;
    const double cpu = CpuSeconds() - cpuBefore;
    std::printf("waiting 0.6 s for no reply: wall %.3f s, cpu %.3f ms (%.3f %% of wall)\n", wallSeconds, cpu * 1e3,
                100.0 * cpu / wallSeconds);
    {
        quint16 unused = 0;
        const int stopper = BoundLoopbackSocket(&unused);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::sendto(stopper, "END\r", 4, 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
        ::close(stopper);
    }
    peer.join();
    ::close(responder);
    ::close(silent);
    return 0;
}
