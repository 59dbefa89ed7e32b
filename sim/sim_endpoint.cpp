#include "sim/sim_endpoint.h"

#include <QPointer>
#include <QTimer>

SimEndpoint::SimEndpoint(QObject* parent)
    : QObject(parent)
{
}

void SimEndpoint::process(const QByteArray& line, std::function<void(const QByteArray&)> send)
{
    const QString text = QString::fromLatin1(line);
    received_.append(text);
    emit lineReceived(text);
    if (faults_.silent)
        return;
    const QByteArray reply = model_.handle(line);
    if (reply.isEmpty())
        return;
    const QByteArray out = shaper_.shape(faults_, reply);
    if (out.isEmpty())
        return;
    const int copies = faults_.repeat ? 2 : 1;
    if (faults_.delayMs <= 0) {
        for (int i = 0; i < copies; ++i)
            send(out);
        return;
    }
    QPointer<SimEndpoint> self(this);
    QTimer::singleShot(faults_.delayMs, Qt::PreciseTimer, this, [self, send, out, copies] {
        for (int i = 0; i < copies && self && !self->faults_.silent; ++i)
            send(out);
    });
}
