#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QSerialPort>
#include <QString>

// A console's serial port: 9600 baud, 8 data bits, no parity, one stop bit,
// no flow control. The port is chosen by its device path; errors of the port
// are never raised to the caller (an open that fails leaves it closed, a write
// to a closed port sends nothing).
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

private:
    QSerialPort port_;
    QString devicePath_;
    QElapsedTimer sinceWrite_; // for the log: time from the write to the read
};
