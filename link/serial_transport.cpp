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
        if (error == QSerialPort::NoError)
            return;
        qCDebug(krnLink).noquote() << "serial" << devicePath_ << "error:" << port_.errorString();
        // The device is gone (unplugged, or its other end closed): the port
        // would report it on every turn of the event loop while it stays
        // open. Closed now, the next exchange tries to open it again.
        if (error == QSerialPort::ResourceError && port_.isOpen()) {
            qCDebug(krnLink).noquote() << "serial" << devicePath_ << "closed: the device is gone";
            port_.close();
        }
    });
    connect(&port_, &QSerialPort::readyRead, this, [this] {
        if (settling_)
            discardLate();
    });
}

void SerialTransport::setDevicePath(const QString &path)
{
    if (path == devicePath_)
        return;
    close();
    devicePath_ = path;
    port_.setPortName(path);
    settle_.clear(); // another device has no late reply of this one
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

void SerialTransport::discardLate()
{
    const QByteArray late = port_.readAll();
    if (late.isEmpty())
        return;
    discarded_ += late.size();
    settle_.arrived();
    qCDebug(krnLink).noquote() << "serial discarded late reply:" << LinkLogText(QString::fromLatin1(late)) << "from"
                               << devicePath_;
}

QCoro::Task<bool> SerialTransport::settle(ClosingSignal *closing)
{
    if (!settle_.pending())
        co_return true;
    // What came while the port was closed is late too, and so is what the
    // driver holds each time the wait looks at the clock.
    settling_ = true;
    const bool settled = co_await settle_.settle(closing, [this] {
        if (!port_.isOpen())
            return;
        port_.waitForReadyRead(0);
        port_.clearError();
        discardLate();
    });
    settling_ = false;
    co_return settled;
}
