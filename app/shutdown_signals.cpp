#include "app/shutdown_signals.h"

#include <QWidget>

#include "common/signal_events.h"

void CloseOnTerminationSignals(QWidget* window)
{
    auto* signals_ = new SignalEvents(false, window);
    QObject::connect(signals_, &SignalEvents::terminate, window, &QWidget::close);
}
