#include "single/link_state_view.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QStatusBar>

#include "alarms/alarm_engine.h"
#include "common/bench_events.h"
#include "single/lcd_panel.h"
#include "single/mainfrm.h"

namespace {
const QColor kAlarmRed(200, 30, 30);
const QColor kNoReplyAmber(255, 170, 0);

// `font` at the largest pixel size up to `wanted` at which `text` fits
// `width` (never below 6 pixels).
QFont FittedFont(QFont font, const QString& text, double width, int wanted)
{
    int size = std::max(6, wanted);
    font.setPixelSize(size);
    while (size > 6 && QFontMetricsF(font).horizontalAdvance(text) > width) {
        --size;
        font.setPixelSize(size);
    }
    return font;
}
} // namespace

LinkStateOverlay::LinkStateOverlay(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("LinkStateOverlay"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

void LinkStateOverlay::setState(const QString& state, const QString& age, bool alarmed)
{
    state_ = state;
    age_ = age;
    alarmed_ = alarmed;
    setVisible(!state_.isEmpty() || alarmed_);
    update();
}

void LinkStateOverlay::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
    if (!state_.isEmpty()) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(24, 24, 24, 225));
        p.drawRoundedRect(r, 8, 8);
        QFont f = font();
        f.setBold(true);
        // Both lines fit the glass, whatever the scale.
        const double room = r.width() - 2 * std::max(4.0, r.width() * 0.06);
        p.setFont(FittedFont(f, state_, room, std::max(10, int(r.height() / 7))));
        p.setPen(kNoReplyAmber);
        QRectF top = r;
        top.setBottom(r.center().y());
        p.drawText(top, Qt::AlignHCenter | Qt::AlignBottom, state_);
        p.setFont(FittedFont(f, age_, room, std::max(12, int(r.height() / 5))));
        QRectF bottom = r;
        bottom.setTop(r.center().y() + 4);
        p.drawText(bottom, Qt::AlignHCenter | Qt::AlignTop, age_);
    }
    if (alarmed_) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(kAlarmRed, 5));
        p.drawRoundedRect(r, 8, 8);
    }
}

SingleLinkStateView::SingleLinkStateView(MainFrm* console, AlarmEngine& engine, int supplyHandle)
    : QObject(console), console_(console), engine_(&engine), handle_(supplyHandle)
{
    panel_ = new QLabel;
    panel_->setObjectName(QStringLiteral("LinkState"));
    panel_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel_->setMinimumWidth(150);
    console->addStatusPanel(panel_);
    QWidget* lcd = console->readoutPanel();
    overlay_ = new LinkStateOverlay(lcd->parentWidget());
    lcd->parentWidget()->installEventFilter(this);
    lcd->installEventFilter(this);
    ageTimer_.setInterval(1000);
    connect(&ageTimer_, &QTimer::timeout, this, &SingleLinkStateView::refresh);
    connect(&engine, &AlarmEngine::linkChanged, this, [this](int supply) {
        if (supply == handle_)
            refresh();
    });
    connect(&engine, &AlarmEngine::alarmChanged, this, &SingleLinkStateView::refresh);
    refresh();
}

void SingleLinkStateView::refresh()
{
    if (!engine_ || !console_)
        return;
    const LinkStatus status = engine_->linkStatus(handle_);
    const bool online = status == LinkStatus::Online;
    const QString text = LinkStateText(status, engine_->linkSinceMs(handle_), BenchNowMs());
    const bool alarmed = engine_->alarmed(handle_);
    panel_->setText(QStringLiteral("Link: ") + (online ? QStringLiteral("online") : text));
    panel_->setStyleSheet(online ? (alarmed ? QStringLiteral("QLabel { background: #c81e1e; color: white; }") : QString())
                                 : QStringLiteral("QLabel { background: #ffaa00; color: black; }"));
    // "NO REPLY 00:01:23": the words above, the age below.
    const qsizetype cut = text.lastIndexOf(QLatin1Char(' '));
    overlay_->setState(online ? QString() : text.left(cut), online ? QString() : text.mid(cut + 1), alarmed);
    place();
    if (online)
        ageTimer_.stop();
    else if (!ageTimer_.isActive())
        ageTimer_.start();
}

void SingleLinkStateView::place()
{
    if (!console_)
        return;
    // The panel keeps its place while hidden, so the overlay takes it: the
    // LCD's own body, centred in that place.
    const QRect place = console_->readoutPanel()->geometry();
    const QSize hint = console_->readoutPanel()->sizeHint();
    const QSize body = hint.scaled(place.size(), Qt::KeepAspectRatio);
    overlay_->setGeometry(QRect(place.topLeft() + QPoint((place.width() - body.width()) / 2,
                                                         (place.height() - body.height()) / 2),
                                body));
    overlay_->raise();
}

bool SingleLinkStateView::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::LayoutRequest:
    case QEvent::Show:
        Q_UNUSED(watched);
        place();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
