#pragma once
// krn-benchd as a child process: its stderr gathered into `log`, signals
// sent to it, and waits for a log line or its end. The fixtures that
// prepare its store derive from it.
#include <QProcess>
#include <QtTest>

#include <csignal>

class ServiceChild {
public:
    QProcess service;
    QByteArray log;

    ServiceChild()
    {
        service.setProcessChannelMode(QProcess::SeparateChannels);
        QObject::connect(&service, &QProcess::readyReadStandardError, [this] { log += service.readAllStandardError(); });
    }
    ~ServiceChild() { killService(); }
    ServiceChild(const ServiceChild&) = delete;
    ServiceChild& operator=(const ServiceChild&) = delete;

    // Ends a service still running at once (before its folder goes).
    void killService()
    {
        if (service.state() != QProcess::NotRunning) {
            service.kill();
            service.waitForFinished(5000);
        }
    }

    // Starts the service; true once it has logged `text`.
    bool startService(const QStringList& args, const char* text)
    {
        log.clear();
        service.start(QStringLiteral(KRN_BENCHD), args);
        return service.waitForStarted(5000) && waitForLog(text, 10000);
    }

    bool waitForLog(const char* text, int timeoutMs)
    {
        return QTest::qWaitFor([&] { return log.contains(text) || service.state() == QProcess::NotRunning; },
                               timeoutMs) &&
               log.contains(text);
    }

    void signal(int number) { ::kill(pid_t(service.processId()), number); }

    // Waits for the service to end; true once it has.
    bool waitForEnd(int timeoutMs = 10000)
    {
        return QTest::qWaitFor([&] { return service.state() == QProcess::NotRunning; }, timeoutMs);
    }
};
