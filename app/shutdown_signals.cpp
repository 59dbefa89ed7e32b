#include "app/shutdown_signals.h"

#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>

#include "common/early_signals.h"

void CloseOnTerminationSignals(QWidget* window)
{
    if (!EarlySignals::install())
        return;
    auto* notifier = new QSocketNotifier(EarlySignals::fd(), QSocketNotifier::Read, window);
    QPointer<QWidget> target(window);
    QObject::connect(notifier, &QSocketNotifier::activated, window, [notifier, target] {
        if (EarlySignals::take() != 'T')
            return;
        notifier->setEnabled(false);
        if (target)
            target->close();
    });
}
