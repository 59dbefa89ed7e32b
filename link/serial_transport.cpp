#include "link/serial_transport.h"

SerialTransport::SerialTransport(QObject *parent) : QObject(parent)
{
    port_.setBaudRate(QSerialPort::Baud9600);
    port_.setDataBits(QSerialPort::Data8);
    port_.setParity(QSerialPort::NoParity);
    port_.setStopBits(QSerialPort::OneStop);
    port_.setFlowControl(QSerialPort::NoFlowControl);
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
    if (!port_.isOpen())
        return;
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
    return QString::fromLatin1(port_.readAll());
}
