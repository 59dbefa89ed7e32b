#pragma once
#include <QObject>

// SIGTERM/SIGINT and SIGHUP as Qt signals, delivered from the event loop
// (the handler itself only writes a byte to a socket pair). A second
// termination signal while the first is being handled ends the process at
// once, as a stuck shut-down must not keep the bench.
class ServiceSignals : public QObject {
    Q_OBJECT
public:
    explicit ServiceSignals(QObject* parent = nullptr);
    // False when the socket pair could not be made (the signals then keep
    // their default action).
    bool installed() const { return installed_; }

signals:
    void terminate();
    void reload();

private:
    bool installed_ = false;
};
