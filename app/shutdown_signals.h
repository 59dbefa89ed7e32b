#pragma once

class QWidget;

// On SIGINT or SIGTERM, closes `window` from the event loop (never from the
// signal handler itself). A second signal ends the process at once.
void CloseOnTerminationSignals(QWidget* window);
