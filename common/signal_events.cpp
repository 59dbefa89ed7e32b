#include "common/signal_events.h"

#include <QSocketNotifier>

#include "common/early_signals.h"

SignalEvents::SignalEvents(bool withHangUp, QObject* parent) : QObject(parent)
{
    if (!EarlySignals::install(withHangUp))
        return;
    auto* notifier = new QSocketNotifier(EarlySignals::fd(), QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        switch (EarlySignals::take()) {
        case 'H':
            emit reload();
            break;
        case 'T':
            emit terminate();
            break;
        default:
            break;
        }
    });
    installed_ = true;
}
