#include "sessions/supply.h"

QString LinkStateName(LinkState state)
{
    switch (state) {
    case LinkState::Up: return QStringLiteral("up");
    case LinkState::Lost: return QStringLiteral("lost");
    case LinkState::Down: break;
    }
    return QStringLiteral("down");
}

LinkState Supply::linkState() const
{
    if (!available() || !identification().identified)
        return LinkState::Down;
    const SupplyReading r = latestReading();
    return !r.supply.isEmpty() && !r.ok ? LinkState::Lost : LinkState::Up;
}
