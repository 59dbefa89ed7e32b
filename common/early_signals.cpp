#include "common/early_signals.h"

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int signalPair[2] = {-1, -1};
volatile std::sig_atomic_t terminating = 0;

void onSignal(int number)
{
    if (number != SIGHUP) {
        if (terminating)
            _exit(1);
        terminating = 1;
    }
    const char byte = number == SIGHUP ? 'H' : 'T';
    [[maybe_unused]] const auto written = ::write(signalPair[1], &byte, 1);
}

void catchSignal(int number)
{
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(number, &action, nullptr);
}
} // namespace

namespace EarlySignals {
bool install(bool withHangUp)
{
    if (signalPair[0] < 0) {
        // Close-on-exec: a child the program starts keeps its own signals.
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPair) != 0) {
            signalPair[0] = signalPair[1] = -1;
            return false;
        }
        // The handler never blocks on a full pair; the reader never waits.
        ::fcntl(signalPair[0], F_SETFL, ::fcntl(signalPair[0], F_GETFL) | O_NONBLOCK);
        ::fcntl(signalPair[1], F_SETFL, ::fcntl(signalPair[1], F_GETFL) | O_NONBLOCK);
        catchSignal(SIGINT);
        catchSignal(SIGTERM);
    }
    if (withHangUp)
        catchSignal(SIGHUP);
    return true;
}

int fd()
{
    return signalPair[0];
}

char take()
{
    char byte = 0;
    return signalPair[0] >= 0 && ::read(signalPair[0], &byte, 1) == 1 ? byte : 0;
}
} // namespace EarlySignals
