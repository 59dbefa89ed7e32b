#include "sim/sim_faults.h"

QByteArray FaultShaper::shape(const SimFaults& faults, const QByteArray& reply)
{
    if (faults.seed != seededWith_) {
        rng_.seed(faults.seed);
        seededWith_ = faults.seed;
    }
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // Draw every time so a run's sequence does not depend on which faults are on.
    const double dropDraw = unit(rng_);
    if (faults.dropFraction > 0 && dropDraw < faults.dropFraction)
        return {};
    QByteArray out = reply;
    if (faults.garble) {
        static const char noise[] = "0123456789#?*XZ";
        std::uniform_int_distribution<int> pick(0, int(sizeof noise) - 2);
        for (char& c : out) {
            if (c != '\r' && unit(rng_) < 0.5)
                c = noise[pick(rng_)];
        }
        // Break every "OK" so no good-reply test passes by luck.
        for (qsizetype i = out.indexOf("OK"); i >= 0; i = out.indexOf("OK", i))
            out[i + 1] = 'X';
    }
    if (faults.truncate)
        out.truncate(out.size() / 2);
    return out;
}
