#include "app/service_alarms.h"

#include <QDateTime>

#include <algorithm>

#include "common/bench_events.h"
#include "record/record_reader.h"
#include "store/bench_lock.h"

namespace {

// "rule=over-v kind=... severity=critical" -> the value of `key`.
QString Field(const QString& detail, QLatin1String key)
{
    for (const QString& part : detail.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (part.startsWith(key) && part.size() > key.size() && part[key.size()] == QLatin1Char('='))
            return part.mid(key.size() + 1);
    return QString();
}

int Rank(const QString& severity)
{
    return severity == QLatin1String("critical") ? 2 : severity == QLatin1String("warning") ? 1 : 0;
}

// How far back a first look reaches for alarms still open.
constexpr qint64 kFirstLookMs = 48LL * 3600 * 1000;

} // namespace

ServiceAlarmsView::ServiceAlarmsView(QString storeFolder, QString recordingFolder, QLabel* label, QObject* parent)
    : QObject(parent), storeFolder_(std::move(storeFolder)), recordingFolder_(std::move(recordingFolder)), label_(label)
{
    label_->setObjectName(QStringLiteral("ServiceAlarms"));
    label_->hide();
    timer_.setInterval(RefreshMs);
    connect(&timer_, &QTimer::timeout, this, &ServiceAlarmsView::refresh);
    timer_.start();
    refresh();
}

QList<ServiceAlarmsView::OpenAlarm> ServiceAlarmsView::openAlarms() const
{
    QList<OpenAlarm> out = open_.values();
    std::sort(out.begin(), out.end(), [](const OpenAlarm& a, const OpenAlarm& b) {
        if (Rank(a.severity) != Rank(b.severity))
            return Rank(a.severity) > Rank(b.severity);
        return a.sinceMs != b.sinceMs ? a.sinceMs > b.sinceMs : a.supply < b.supply;
    });
    return out;
}

QStringList ServiceAlarmsView::linksDown() const
{
    QStringList out;
    for (auto it = down_.begin(); it != down_.end(); ++it)
        out << it.key() + QLatin1Char(' ') + it.value();
    out.sort();
    return out;
}

void ServiceAlarmsView::setRecordingFolder(const QString& folder)
{
    if (folder == recordingFolder_)
        return;
    recordingFolder_ = folder;
    held_ = false; // read afresh from the new folder
    refresh();
}

void ServiceAlarmsView::refresh()
{
    const bool held = !BenchHolder(storeFolder_).isEmpty();
    if (held != held_) {
        held_ = held;
        // What was read belongs to the service that held it.
        open_.clear();
        down_.clear();
        lastTime_ = 0;
        takenAtLast_ = 0;
    }
    if (held_ && !recordingFolder_.isEmpty()) {
        const qint64 now = BenchNowMs();
        const qint64 from = lastTime_ > 0 ? lastTime_ : now - kFirstLookMs;
        int atLast = 0;
        const RecordReader reader(recordingFolder_);
        reader.events({}, from, now + 60000, [&](const RecordedEvent& e) {
            // Those at the last time seen were taken on the last look.
            if (e.time == lastTime_ && atLast < takenAtLast_) {
                ++atLast;
                return true;
            }
            if (e.time != lastTime_) {
                lastTime_ = e.time;
                takenAtLast_ = 0;
                atLast = 0;
            }
            ++takenAtLast_;
            ++atLast;
            take(e.time, e.supply, e.name, e.detail);
            return true;
        });
    }
    show();
}

void ServiceAlarmsView::take(qint64 time, const QString& supply, const QString& name, const QString& detail)
{
    if (supply.isEmpty()) {
        // The service started again: nothing of before is open.
        if (name == QLatin1String("program_start") && detail.contains(QLatin1String("program=krn-benchd"))) {
            open_.clear();
            down_.clear();
        }
        return;
    }
    // The bench's supplies only: the GUI's own consoles show theirs.
    if (!supply.startsWith(QLatin1String("slot-")))
        return;
    const QString key = supply + QLatin1Char(' ') + Field(detail, QLatin1String("rule"));
    if (name == QLatin1String("alarm_active"))
        open_.insert(key, OpenAlarm{supply, Field(detail, QLatin1String("rule")), Field(detail, QLatin1String("severity")),
                                    false, time});
    else if (name == QLatin1String("alarm_acknowledged")) {
        if (auto it = open_.find(key); it != open_.end())
            it->acknowledged = true;
    } else if (name == QLatin1String("alarm_cleared"))
        open_.remove(key);
    else if (name == QLatin1String("link_lost"))
        down_.insert(supply, Field(detail, QLatin1String("state")));
    else if (name == QLatin1String("link_found"))
        down_.remove(supply);
}

void ServiceAlarmsView::show()
{
    if (!label_)
        return;
    if (!held_) {
        label_->hide();
        return;
    }
    const QList<OpenAlarm> alarms = openAlarms();
    const QStringList down = linksDown();
    QString text = QStringLiteral("Bench service: alarms %1").arg(alarms.size());
    if (!alarms.isEmpty())
        text += QStringLiteral(" (%1 %2)").arg(alarms.front().supply, alarms.front().rule);
    if (!down.isEmpty())
        text += QStringLiteral(", %1 not replying").arg(down.size());
    QStringList tip;
    for (const OpenAlarm& a : alarms)
        tip << QStringLiteral("%1  %2  %3%4  since %5")
                   .arg(a.severity, a.supply, a.rule, a.acknowledged ? QStringLiteral(" (acknowledged)") : QString(),
                        QDateTime::fromMSecsSinceEpoch(a.sinceMs).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    for (const QString& d : down)
        tip << d;
    label_->setText(text);
    label_->setToolTip(tip.join(QLatin1Char('\n')));
    const bool critical = !alarms.isEmpty() && Rank(alarms.front().severity) == 2;
    label_->setStyleSheet(critical               ? QStringLiteral("QLabel { background: #c81e1e; color: white; padding: 0 6px; }")
                          : !alarms.isEmpty() || !down.isEmpty() ? QStringLiteral("QLabel { background: #ffaa00; color: black; padding: 0 6px; }")
                                                                  : QString());
    label_->show();
}
