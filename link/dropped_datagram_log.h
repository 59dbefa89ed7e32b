#pragma once
#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTimer>

// The link log's lines for datagrams a socket does not take. A flood of them
// must not flood the log (writing a line per datagram starves the console):
// the first one after a quiet second is logged at once with its sender, the
// others as one summary line per second. Costs nothing while the log is off.
class DroppedDatagramLog : public QObject {
    Q_OBJECT
public:
    // `what` starts every line, e.g. "udp dropped".
    explicit DroppedDatagramLog(QString what, QObject *parent = nullptr);
    ~DroppedDatagramLog() override;

    void add(const QHostAddress &sender, int senderPort, const QByteArray &payload);

private:
    void flush();

    QString what_;
    QTimer timer_;
    QElapsedTimer sinceLine_;
    int count_ = 0;
    qint64 bytes_ = 0;
    QHostAddress lastSender_;
    int lastPort_ = 0;
    QByteArray lastPayload_;
};
