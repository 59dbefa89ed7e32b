#pragma once
#include "link/late_reply_settle.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QObject>
#include <QSerialPort>
#include <QString>

// A console's serial port: 9600 baud, 8 data bits, no parity, one stop bit,
// no flow control. The port is chosen by its device path; errors of the port
// are never raised to the caller (an open that fails leaves it closed, a write
// to a closed port sends nothing). A device that goes away while open (the
// port reports a resource error, again and again) is closed at the first
// report.
class ClosingSignal;

class SerialTransport : public QObject {
    Q_OBJECT
public:
    explicit SerialTransport(QObject *parent = nullptr);

    // Selects the device (e.g. "/dev/ttyUSB0"); closes the port first when the
    // device changes.
    void setDevicePath(const QString &path);
    QString devicePath() const { return devicePath_; }

    bool open();
    bool isOpen() const { return port_.isOpen(); }
    void close();

    // Discards what is waiting in the input and output buffers.
    void clearBuffers();
    // Writes `line` followed by a carriage return.
    void writeLine(const QString &line);
    // Everything received so far, as text.
    QString readAll();

    // The exchange just ended without its whole reply: before the next
    // write, settle() discards what the supply still sends until the port
    // has been quiet for the settle time (see LateReplySettle). `timeout`:
    // the time-out the caller gave the exchange, seconds.
    void noteTimedOut(float timeout) { settle_.timedOut(timeout); }
    // Call with the port open, before clearBuffers() and the write. False
    // when the closing signal ended the wait.
    QCoro::Task<bool> settle(ClosingSignal *closing);
    // Bytes discarded as late replies so far.
    qint64 discardedLateBytes() const { return discarded_; }

private:
    void discardLate();

    QSerialPort port_;
    QString devicePath_;
    QElapsedTimer sinceWrite_; // for the log: time from the write to the read
    LateReplySettle settle_;
    bool settling_ = false;
    qint64 discarded_ = 0;
};
