#include "single/session/roster_row.h"

#include "store/record_set.h"

bool FindRosterRow(RecordSet& roster, const RosterKey& key)
{
    if (key.ethernet && !key.remoteIp.isEmpty() && key.remotePort != 0
        && roster.findFirst({{QStringLiteral("Remote_IP"), key.remoteIp},
                             {QStringLiteral("Remote_Port"), int(key.remotePort)}}))
        return true;
    return !key.addressText.isEmpty() && roster.findFirst({{QStringLiteral("Remote_IP"), key.addressText}});
}
