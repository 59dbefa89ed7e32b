#pragma once
#include <QObject>

// The caught termination and reload signals (EarlySignals) as Qt signals,
// delivered from the event loop: the handler itself only writes a byte.
class SignalEvents : public QObject {
    Q_OBJECT
public:
    // Catches SIGINT and SIGTERM, and SIGHUP too with `withHangUp`.
    explicit SignalEvents(bool withHangUp = false, QObject* parent = nullptr);
    // False when the socket pair could not be made (the signals then keep
    // their default action).
    bool installed() const { return installed_; }

signals:
    void terminate();
    void reload();

private:
    bool installed_ = false;
};
