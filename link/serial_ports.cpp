#include "link/serial_ports.h"

#include "link/command_set.h"
#include "link/closing_signal.h"
#include "link/single_link.h"

#include <QSerialPort>
#include <QSerialPortInfo>
#include <algorithm>

QStringList SerialDeviceCandidates(const QStringList &extraDevicePaths)
{
    QStringList machine;
    const auto ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : ports)
        machine.append(info.systemLocation());
    std::sort(machine.begin(), machine.end());
    QStringList all = machine;
    for (const QString &path : extraDevicePaths) {
        const QString trimmed = path.trimmed();
        if (!trimmed.isEmpty() && !all.contains(trimmed))
            all.append(trimmed);
    }
    return all.mid(0, MaxSerialPorts);
}

QList<SerialPortEntry> ListSerialPorts(const QStringList &extraDevicePaths)
{
    QList<SerialPortEntry> entries;
    const QStringList candidates = SerialDeviceCandidates(extraDevicePaths);
    for (int i = 0; i < candidates.size(); ++i) {
        QSerialPort port(candidates[i]);
        if (!port.open(QIODevice::ReadWrite))
            continue;
        port.close();
        const int number = i + 1;
        entries.append(SerialPortEntry{number, QStringLiteral("Com%1").arg(number), candidates[i]});
    }
    return entries;
}

QCoro::Task<int> ProbeSerialPorts(SingleLink *link, QList<SerialPortEntry> entries)
{
    link->serial().close();
    for (int i = int(entries.size()) - 1; i >= 0; --i) {
        link->serial().setDevicePath(entries[i].devicePath);
        link->serial().open();
        const QString reply = co_await link->SendCommand(QStringLiteral("GETD"), QString(), GetdProbeTiming.minLength, GetdProbeTiming.timeout);
        if (link->closingSignal() && link->closingSignal()->isSet())
            co_return -1;
        if (reply.contains(QLatin1String("OK")))
            co_return i;
        link->serial().close();
    }
    co_return entries.isEmpty() ? -1 : int(entries.size()) - 1;
}
