#include "link/serial_transport.h"

#include "link/link_log.h"

SerialTransport::SerialTransport(QObject *parent) : QObject(parent)
{
    port_.setBaudRate(QSerialPort::Baud9600);
    port_.setDataBits(QSerialPort::Data8);
    port_.setParity(QSerialPort::NoParity);
    port_.setStopBits(QSerialPort::OneStop);
    port_.setFlowControl(QSerialPort::NoFlowControl);
    connect(&port_, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError error) {
        if (error != QSerialPort::NoError)
            qCDebug(krnLink).noquote() << "serial" << devicePath_ << "error:" << port_.errorString();
    });
}

void SerialTransport::setDevicePath(const QString &path)
{
    if (path == devicePath_)
        return;
    close();
    devicePath_ = path;
    port_.setPortName(path);
}

bool SerialTransport::open()
{
    if (port_.isOpen())
        return true;
    if (devicePath_.isEmpty())
        return false;
    const bool opened = port_.open(QIODevice::ReadWrite);
    if (!opened)
        qCDebug(krnLink).noquote() << "serial open" << devicePath_ << "failed:" << port_.errorString();
    port_.clearError();
    return opened;
}

void SerialTransport::close()
{
    if (port_.isOpen())
        port_.close();
    port_.clearError();
}

void SerialTransport::clearBuffers()
{
    if (port_.isOpen())
        port_.clear(QSerialPort::AllDirections);
}

void SerialTransport::writeLine(const QString &line)
{
    if (!port_.isOpen()) {
        qCDebug(krnLink).noquote() << "serial not sent, port closed:" << LinkLogText(line) << devicePath_;
        return;
    }
    qCDebug(krnLink).noquote() << "serial send" << LinkLogText(line) << "to" << devicePath_;
    sinceWrite_.start();
    port_.write(line.toLatin1() + '\r');
    port_.flush(); // hand the line to the driver now, not at the next loop turn
}

QString SerialTransport::readAll()
{
    if (!port_.isOpen())
        return QString();
    // Take bytes the driver holds that the event loop has not read yet.
    port_.waitForReadyRead(0);
    port_.clearError();
    const QString reply = QString::fromLatin1(port_.readAll());
    qCDebug(krnLink).noquote() << "serial reply" << LinkLogText(reply) << "from" << devicePath_ << "after"
                               << (sinceWrite_.isValid() ? sinceWrite_.elapsed() : -1) << "ms";
    return reply;
}
