#include "service/service_signals.h"

#include <QSocketNotifier>

#include "common/early_signals.h"

ServiceSignals::ServiceSignals(QObject* parent) : QObject(parent)
{
    if (!EarlySignals::install(true))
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
