#include "alarms/link_state.h"

#include <algorithm>

QString LinkStatusName(LinkStatus status)
{
    switch (status) {
    case LinkStatus::Online: return QStringLiteral("online");
    case LinkStatus::NoReply: return QStringLiteral("no_reply");
    case LinkStatus::NotIdentified: return QStringLiteral("not_identified");
    }
    return QString();
}

QString LinkStateText(LinkStatus status, qint64 sinceMs, qint64 nowMs)
{
    if (status == LinkStatus::Online)
        return QStringLiteral("ONLINE");
    const qint64 seconds = std::max<qint64>(0, (nowMs - sinceMs) / 1000);
    const QString age = QStringLiteral("%1:%2:%3")
                            .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
                            .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                            .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return (status == LinkStatus::NoReply ? QStringLiteral("NO REPLY ") : QStringLiteral("NOT IDENTIFIED ")) + age;
}

bool LinkStateTracker::poll(bool answered, qint64 nowMs)
{
    if (answered) {
        unanswered_ = 0;
        if (status_ == LinkStatus::Online)
            return false;
        status_ = LinkStatus::Online;
        return true;
    }
    if (unanswered_++ == 0)
        firstUnansweredMs_ = nowMs;
    // "Not identified" stays until the supply answers.
    if (status_ != LinkStatus::Online || unanswered_ < 2)
        return false;
    status_ = LinkStatus::NoReply;
    sinceMs_ = firstUnansweredMs_;
    return true;
}

bool LinkStateTracker::identification(bool found, qint64 nowMs)
{
    if (found)
        return poll(true, nowMs);
    if (status_ == LinkStatus::NotIdentified)
        return false;
    // An outage already under way keeps its start.
    if (status_ == LinkStatus::Online)
        sinceMs_ = unanswered_ > 0 ? firstUnansweredMs_ : nowMs;
    status_ = LinkStatus::NotIdentified;
    return true;
}
