#pragma once
// Runs a Python client (Debian's python3, with pyvisa and its pure-Python
// backend, or paho) as a child process while the test's event loop goes on
// serving it, and hands back what it printed.
#include <QProcess>
#include <QtTest>

#include <memory>

// Opens `inst(timeout_ms)` on the command server at PORT, as a script of a
// test engineer would.
inline const char kPyvisaPrelude[] = R"(
import sys, socket, time, pyvisa
PORT = int(sys.argv[1])
rm = pyvisa.ResourceManager('@py')
def inst(timeout=4000):
    i = rm.open_resource('TCPIP::127.0.0.1::%d::SOCKET' % PORT, read_termination='\n',
                         write_termination='\n', timeout=timeout)
    return i
def raw():
    s = socket.create_connection(('127.0.0.1', PORT))
    return s
def out(*values):
    print(*values, flush=True)
)";

class PythonClient {
public:
    // Starts `script` (after the prelude) with `port` as its argument.
    void start(const QString& script, quint16 port, const char* prelude = kPyvisaPrelude)
    {
        process_ = std::make_unique<QProcess>();
        process_->setProcessChannelMode(QProcess::SeparateChannels);
        process_->start(QStringLiteral("/usr/bin/python3"),
                        {QStringLiteral("-c"), QString::fromUtf8(prelude) + script, QString::number(port)});
    }
    bool wait(int timeoutMs = 20000)
    {
        const bool done =
            QTest::qWaitFor([this] { return process_->state() == QProcess::NotRunning; }, timeoutMs);
        if (!done) {
            process_->kill();
            process_->waitForFinished(2000);
        }
        output_ += QString::fromUtf8(process_->readAllStandardOutput());
        errors_ = QString::fromUtf8(process_->readAllStandardError());
        if (!errors_.isEmpty())
            qWarning("python: %s", qPrintable(errors_));
        return done && process_->exitStatus() == QProcess::NormalExit && process_->exitCode() == 0;
    }
    bool running() const { return process_ && process_->state() != QProcess::NotRunning; }
    // Printed so far (while it runs) or in all (after wait()).
    QStringList lines()
    {
        if (running())
            output_ += QString::fromUtf8(process_->readAllStandardOutput());
        return output_.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QString errors() const { return errors_; }

    // Runs a script to its end; its printed lines.
    static QStringList Run(const QString& script, quint16 port, bool* ok, int timeoutMs = 20000)
    {
        PythonClient client;
        client.start(script, port);
        *ok = client.wait(timeoutMs);
        return client.lines();
    }

private:
    std::unique_ptr<QProcess> process_;
    QString output_;
    QString errors_;
};
