#pragma once
#include "sim/sim_endpoint.h"

#include <QString>

class QSocketNotifier;

// A simulated supply behind a pseudo-terminal. The program under test opens
// slavePath() (or the link path) as its serial port. Input may arrive in
// pieces: it is buffered until a CR, and each line gets its reply. The
// terminal is raw (no echo, no line editing), so any baud rate works.
//
//     SimSerialSupply supply;
//     supply.open();                          // or open(dir + "/ttyKRN0")
//     port.setPortName(supply.slavePath());
class SimSerialSupply : public SimEndpoint {
    Q_OBJECT
public:
    explicit SimSerialSupply(QObject* parent = nullptr);
    ~SimSerialSupply() override;

    // Opens a new pseudo-terminal. With a link path, a symbolic link there
    // points to the slave device (an existing symbolic link is replaced; any
    // other existing file makes open fail). False on failure.
    bool open(const QString& linkPath = QString());
    // Closes the terminal and removes the link.
    void close();
    bool isOpen() const { return master_ >= 0; }

    // The slave device, e.g. "/dev/pts/7"; empty when closed.
    QString slavePath() const { return slavePath_; }
    // The link made by open(), or empty.
    QString linkPath() const { return linkPath_; }

private:
    void readPending();

    int master_ = -1;
    int slaveKeep_ = -1; // keeps the slave side open so the master never sees a hang-up
    QSocketNotifier* notifier_ = nullptr;
    QString slavePath_;
    QString linkPath_;
    QByteArray pending_;
};
