#pragma once
#include <QByteArray>
#include <QElapsedTimer>
#include <QTest>

#include <unistd.h>

// Reads from a non-blocking descriptor until `count` bytes came or the wait
// ended, running events meanwhile (an in-process supply answers from them).
inline QByteArray readFd(int fd, int count, int waitMs = 5000)
{
    QByteArray got;
    QElapsedTimer t;
    t.start();
    while (got.size() < count && t.elapsed() < waitMs) {
        char buf[256];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0)
            got.append(buf, qsizetype(n));
        else
            QTest::qWait(2);
    }
    return got;
}
