#pragma once
// A real Mosquitto broker for a test: on a free loopback port, anonymous,
// started, stopped and started again on the same port; and its command-line
// clients to read and publish.
#include <QDir>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class MosquittoBroker {
public:
    // Keeps the clients' sessions across a stop and a start (saved in its
    // folder), with room for many messages queued for a client away.
    bool keepSessions = false;

    // The free port it will listen on (chosen once).
    quint16 choosePort()
    {
        if (port_ == 0) {
            QTcpServer probe;
            if (probe.listen(QHostAddress::LocalHost, 0))
                port_ = probe.serverPort();
        }
        return port_;
    }
    bool start()
    {
        if (choosePort() == 0)
            return false;
        QFile conf(dir_.filePath(QStringLiteral("mosquitto.conf")));
        if (!conf.open(QIODevice::WriteOnly))
            return false;
        conf.write(QStringLiteral("listener %1 127.0.0.1\nallow_anonymous true\n").arg(port_).toUtf8());
        conf.write(keepSessions ? QStringLiteral("persistence true\npersistence_location %1/\nmax_queued_messages 5000\n")
                                      .arg(dir_.path())
                                      .toUtf8()
                                : QByteArray("persistence false\n"));
        conf.close();
        process_ = std::make_unique<QProcess>();
        process_->setProcessChannelMode(QProcess::MergedChannels);
        process_->start(QStringLiteral("/usr/sbin/mosquitto"), {QStringLiteral("-c"), conf.fileName()});
        if (!process_->waitForStarted(3000))
            return false;
        // Ready once it takes connections.
        return QTest::qWaitFor(
            [this] {
                QTcpSocket probe;
                probe.connectToHost(QHostAddress::LocalHost, port_);
                return probe.waitForConnected(200);
            },
            5000);
    }
    void stop()
    {
        if (!process_)
            return;
        process_->terminate();
        if (!process_->waitForFinished(3000))
            process_->kill();
        process_->waitForFinished(1000);
        process_.reset();
    }
    ~MosquittoBroker() { stop(); }
    quint16 port() const { return port_; }
    QString url(const QString& prefix) const
    {
        return QStringLiteral("mqtt://127.0.0.1:%1/%2").arg(port_).arg(prefix);
    }

private:
    QTemporaryDir dir_;
    std::unique_ptr<QProcess> process_;
    quint16 port_ = 0;
};

// mosquitto_sub printing "topic payload" lines, running while the test's
// event loop goes on.
class TopicReader {
public:
    // `extra`: e.g. {"-C", "1"} to end after one message.
    void start(quint16 port, const QString& topic, const QStringList& extra = {})
    {
        process_ = std::make_unique<QProcess>();
        QStringList args{QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                         QString::number(port), QStringLiteral("-t"), topic, QStringLiteral("-v")};
        process_->start(QStringLiteral("/usr/bin/mosquitto_sub"), args + extra);
        process_->waitForStarted(3000);
    }
    QStringList lines()
    {
        if (process_)
            text_ += QString::fromUtf8(process_->readAllStandardOutput());
        return text_.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // Lines whose topic is `topic`, payloads only.
    QStringList payloads(const QString& topic)
    {
        QStringList out;
        for (const QString& line : lines())
            if (line.startsWith(topic + QLatin1Char(' ')))
                out.append(line.mid(topic.size() + 1));
        return out;
    }
    bool waitFor(const QString& topic, const QString& payloadPart, int timeoutMs = 10000)
    {
        return QTest::qWaitFor(
            [&] {
                for (const QString& p : payloads(topic))
                    if (p.contains(payloadPart))
                        return true;
                return false;
            },
            timeoutMs);
    }
    bool finished(int timeoutMs = 10000)
    {
        return QTest::qWaitFor([this] { return process_->state() == QProcess::NotRunning; }, timeoutMs);
    }
    ~TopicReader()
    {
        if (process_ && process_->state() != QProcess::NotRunning) {
            process_->kill();
            process_->waitForFinished(1000);
        }
    }

private:
    std::unique_ptr<QProcess> process_;
    QString text_;
};

// Publishes one message with mosquitto_pub (retained if asked) and waits
// until it is out.
inline bool PublishTo(quint16 port, const QString& topic, const QByteArray& payload, bool retain = false)
{
    QProcess pub;
    QStringList args{QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(port),
                     QStringLiteral("-q"), QStringLiteral("1"), QStringLiteral("-t"), topic, QStringLiteral("-m"),
                     QString::fromUtf8(payload)};
    if (retain)
        args << QStringLiteral("-r");
    pub.start(QStringLiteral("/usr/bin/mosquitto_pub"), args);
    return QTest::qWaitFor([&] { return pub.state() == QProcess::NotRunning; }, 5000) && pub.exitCode() == 0;
}
