#pragma once
#include "sim/sim_faults.h"
#include "sim/supply_model.h"

#include <QObject>
#include <QStringList>

#include <functional>

// What the UDP and serial simulated supplies share: the model, the fault
// options and the record of received command lines.
class SimEndpoint : public QObject {
    Q_OBJECT
public:
    explicit SimEndpoint(QObject* parent = nullptr);

    SupplyModel& model() { return model_; }
    SimFaults& faults() { return faults_; }

    // Every command line received, without its CR, oldest first. Lines that
    // arrive while the supply is silent are recorded too (they reached it),
    // but they change nothing and get no reply.
    const QStringList& received() const { return received_; }
    void clearReceived() { received_.clear(); }

signals:
    // Emitted for every line before it is processed, so a slot may still
    // change faults() (e.g. silent) for that very line.
    void lineReceived(const QString& line);

protected:
    // For transports: records the line (without its CR), runs it through
    // the model and hands the reply, after the faults, to send (at once or
    // after faults().delayMs). Nothing is sent for a line the model does not
    // answer, nor for a delayed reply when the supply has gone silent since.
    void process(const QByteArray& line, std::function<void(const QByteArray&)> send);

private:
    SupplyModel model_;
    SimFaults faults_;
    FaultShaper shaper_;
    QStringList received_;
};
