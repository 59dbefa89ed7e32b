#pragma once
#include <QElapsedTimer>

#include <algorithm>
#include <array>

#include "store/store.h"

// Each supply gets at most one command per spacing: when all supplies are
// asked at once there is no pause between them, so the spacing is kept per
// supply instead. Off, it asks nothing to wait (the one-by-one pass keeps
// its own pauses, exactly as it always has).
class SupplyPacing {
public:
    static constexpr qint64 SpacingMs = 200;

    SupplyPacing() { clock_.start(); }

    // On while every supply of a pass is asked at once.
    void setOn(bool on) { on_ = on; }
    bool isOn() const { return on_; }

    // A command went to the slot now.
    void sent(int slot)
    {
        if (slot >= 0 && slot < MaxSupplies)
            lastMs_[size_t(slot)] = clock_.elapsed();
    }
    // How long the slot must wait before its next command; 0 when it may go.
    qint64 waitMs(int slot) const { return on_ ? spacingLeftMs(slot) : 0; }
    // The same, whether or not the pacing is on.
    qint64 spacingLeftMs(int slot) const
    {
        if (slot < 0 || slot >= MaxSupplies)
            return 0;
        return std::max<qint64>(0, lastMs_[size_t(slot)] + SpacingMs - clock_.elapsed());
    }

private:
    bool on_ = false;
    QElapsedTimer clock_;
    std::array<qint64, MaxSupplies> lastMs_ = MinusSpacing();
    static std::array<qint64, MaxSupplies> MinusSpacing()
    {
        std::array<qint64, MaxSupplies> a;
        a.fill(-SpacingMs);
        return a;
    }
};
