#include "multi/slot_alarm_marks.h"

#include <QEvent>
#include <QPainter>

#include "alarms/alarm_engine.h"
#include "common/bench_events.h"
#include "multi/digit_panel.h"
#include "alarms/consoles/multi_alarm_feed.h"
#include "multi/multifrm.h"

namespace {
const QColor kAlarmRed(220, 30, 30);
const QColor kAlarmPanel(120, 0, 0);
const QColor kWarningPanel(110, 70, 0);
const QColor kNoReplyAmber(255, 170, 0);
const QColor kInfoBlue(60, 130, 230);
const QColor kOutOfServiceGrey(140, 140, 140);
} // namespace

QColor SlotStateMark::SeverityColour(AlarmSeverity severity)
{
    switch (severity) {
    case AlarmSeverity::Critical: return kAlarmRed;
    case AlarmSeverity::Warning: return kNoReplyAmber;
    case AlarmSeverity::Info: break;
    }
    return kInfoBlue;
}

SlotStateMark::SlotStateMark(int slot, QWidget* thumbnail, QWidget* digitPanel)
    : QWidget(thumbnail), digitPanel_(digitPanel)
{
    setObjectName(QStringLiteral("SlotStateMark(%1)").arg(slot));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    thumbnail->installEventFilter(this);
    setGeometry(thumbnail->rect());
    hide();
}

QColor SlotStateMark::frameColour() const
{
    if (!rule_.isEmpty())
        return SeverityColour(severity_);
    if (outOfService_)
        return kOutOfServiceGrey;
    return linkText_.isEmpty() ? QColor() : kNoReplyAmber;
}

void SlotStateMark::setState(const QString& linkText, const QString& rule, AlarmSeverity severity, bool outOfService)
{
    if (linkText == linkText_ && rule == rule_ && severity == severity_ && outOfService == outOfService_)
        return;
    linkText_ = linkText;
    rule_ = rule;
    severity_ = severity;
    outOfService_ = outOfService;
    setVisible(!rule.isEmpty() || outOfService || !linkText.isEmpty());
    raise();
    update();
}

void SlotStateMark::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QColor frame = frameColour();
    if (!frame.isValid())
        return;
    p.setPen(QPen(frame, 3));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5));
    QFont f = font();
    f.setBold(true);
    if (const QString top = ruleText(); !top.isEmpty()) {
        QFont small = f;
        small.setPixelSize(std::clamp(height() / 10, 8, 12));
        const int h = QFontMetrics(small).height() + 2;
        const QRect band(3, 3, width() - 6, h);
        p.setFont(small);
        p.fillRect(band, QColor(0, 0, 0, 200));
        p.setPen(frame);
        p.drawText(band, Qt::AlignCenter, QFontMetrics(small).elidedText(top, Qt::ElideRight, band.width() - 4));
    }
    if (linkText_.isEmpty())
        return;
    QRect band;
    if (digitPanel_ && digitPanel_->isVisible()) {
        // Beside the digit panel (its readings are blanks now), or over it
        // when the thumbnail leaves no room.
        const QRect panel = digitPanel_->geometry();
        f.setPixelSize(std::clamp(panel.height() * 2 / 3, 8, 12));
        const int textWidth = QFontMetrics(f).horizontalAdvance(linkText_) + 6;
        const int room = width() - 4 - panel.right();
        band = room >= textWidth ? QRect(panel.right() + 2, panel.top(), room - 2, panel.height())
                                 : QRect(panel.right() - textWidth, panel.top(), textWidth, panel.height());
    } else {
        f.setPixelSize(std::clamp(height() / 9, 9, 14));
        band = QRect(3, height() - 3 - (QFontMetrics(f).height() + 2), width() - 6, QFontMetrics(f).height() + 2);
    }
    p.setFont(f);
    p.fillRect(band, QColor(0, 0, 0, 220));
    p.setPen(kNoReplyAmber);
    p.drawText(band, Qt::AlignCenter, linkText_);
}

bool SlotStateMark::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && watched == parentWidget()) {
        setGeometry(parentWidget()->rect());
        raise();
    }
    return QWidget::eventFilter(watched, event);
}

SlotAlarmMarks::SlotAlarmMarks(MultiFrm* console, AlarmEngine& engine, const MultiAlarmFeed& feed)
    : QObject(console), console_(console), engine_(&engine)
{
    for (int i = 0; i < MaxSupplies; ++i) {
        handles_[size_t(i)] = feed.supplyHandle(i);
        marks_[size_t(i)] = new SlotStateMark(i, console->thumbnail(i), console->thumbnail(i)->digitPanel());
    }
    ageTimer_.setInterval(1000);
    connect(&ageTimer_, &QTimer::timeout, this, &SlotAlarmMarks::refresh);
    connect(&engine, &AlarmEngine::linkChanged, this, &SlotAlarmMarks::refresh);
    connect(&engine, &AlarmEngine::alarmChanged, this, &SlotAlarmMarks::refresh);
    connect(&engine, &AlarmEngine::outOfServiceChanged, this, &SlotAlarmMarks::refresh);
    refresh();
}

void SlotAlarmMarks::refresh()
{
    if (!engine_ || !console_)
        return;
    const qint64 now = BenchNowMs();
    bool anyDown = false;
    for (int i = 0; i < MaxSupplies; ++i) {
        const int h = handles_[size_t(i)];
        const LinkStatus status = engine_->linkStatus(h);
        const Alarm* worst = engine_->worstOpen(h);
        const bool polled = console_->session().slot(i).Connect;
        const bool down = polled && status != LinkStatus::Online;
        anyDown = anyDown || down;
        marks_[size_t(i)]->setState(down ? LinkStateText(status, engine_->linkSinceMs(h), now) : QString(),
                                    worst ? worst->rule.name : QString(),
                                    worst ? worst->rule.severity : AlarmSeverity::Warning, engine_->outOfService(h));
        DigitPanel* panel = console_->thumbnail(i)->digitPanel();
        const QColor background = !worst                                        ? QColor(Qt::black)
                                  : worst->rule.severity == AlarmSeverity::Critical ? kAlarmPanel
                                  : worst->rule.severity == AlarmSeverity::Warning  ? kWarningPanel
                                                                                    : QColor(Qt::black);
        panel->setBackgroundColour(background);
    }
    if (!anyDown)
        ageTimer_.stop();
    else if (!ageTimer_.isActive())
        ageTimer_.start();
}

void AttachMultiAlarms(MultiFrm* console, AlarmEngine& engine)
{
    auto* feed = new MultiAlarmFeed(console->sessionPtr(), engine, console);
    new SlotAlarmMarks(console, engine, *feed);
}
