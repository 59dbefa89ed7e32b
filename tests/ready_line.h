#pragma once
// The programs print "ready" on stdout once they serve (krn-control: its
// window shows and its remote interfaces listen; krn-benchd: its supplies
// run). Tests wait for that line rather than guess from files or time.
#include <QProcess>
#include <QtTest>

// True once `program` has printed its "ready" line; false when it ended
// first or took longer than `timeoutMs`. The output stays unread, for
// whoever reads it later.
inline bool WaitForReady(QProcess& program, int timeoutMs = 30000)
{
    const auto ready = [&] { return program.peek(program.bytesAvailable()).contains("ready\n"); };
    return QTest::qWaitFor([&] { return ready() || program.state() == QProcess::NotRunning; }, timeoutMs) &&
           ready();
}
