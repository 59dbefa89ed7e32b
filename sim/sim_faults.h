#pragma once
#include <QByteArray>
#include <QList>

#include <random>

// Faults a simulated supply endpoint can show, for tests and the demo bench.
// Change the fields at any time; they apply to the next reply. The same seed
// gives the same sequence of dropped and garbled replies.
struct SimFaults {
    double dropFraction = 0.0; // share of replies not sent, 0..1
    int delayMs = 0;           // every reply goes out this much later
    bool truncate = false;     // only the first half of each reply is sent
    bool garble = false;       // same length, characters replaced, "OK" broken
    bool otherPort = false;    // UDP: the reply comes from a second socket
    bool repeat = false;       // every reply is sent twice
    bool silent = false;       // the supply is gone: nothing processed, nothing sent
    quint32 seed = 1;
};

// Applies the faults to one reply. Keeps its own random generator, seeded from
// SimFaults::seed (and seeded again when the seed changes).
class FaultShaper {
public:
    // Returns the bytes to send, or an empty array when the reply is dropped.
    QByteArray shape(const SimFaults& faults, const QByteArray& reply);

private:
    std::mt19937 rng_{1};
    quint32 seededWith_ = 1;
};
