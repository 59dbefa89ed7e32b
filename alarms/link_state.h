#pragma once
#include <QString>

// Whether a supply answers its polls.
enum class LinkStatus {
    Online,        // the last poll answered
    NoReply,       // two polls in a row went unanswered
    NotIdentified, // the identification found no supply
};

// "online", "no_reply", "not_identified": the names events and files use.
QString LinkStatusName(LinkStatus status);

// What the operator reads: "ONLINE", "NO REPLY 00:01:23", "NOT IDENTIFIED
// 00:00:05" (hours:minutes:seconds since the outage began; hours grow past 99).
QString LinkStateText(LinkStatus status, qint64 sinceMs, qint64 nowMs);

// One supply's link state, from its poll results and identifications. A
// single unanswered poll changes nothing; the second in a row makes the link
// "no reply" since the first of them. An answer brings it back online.
class LinkStateTracker {
public:
    // A poll result; true when the status changed.
    bool poll(bool answered, qint64 nowMs);
    // An identification's result; true when the status changed.
    bool identification(bool found, qint64 nowMs);

    LinkStatus status() const { return status_; }
    bool online() const { return status_ == LinkStatus::Online; }
    // When the outage began (the first unanswered poll); 0 while online.
    qint64 sinceMs() const { return online() ? 0 : sinceMs_; }

private:
    LinkStatus status_ = LinkStatus::Online;
    int unanswered_ = 0;
    qint64 firstUnansweredMs_ = 0;
    qint64 sinceMs_ = 0;
};
