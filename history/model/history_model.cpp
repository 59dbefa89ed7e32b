#include "history/model/history_model.h"

#include <algorithm>

#include "common/bench_events.h"
#include "history/model/cursor_readout.h"
#include "history/model/span_statistics.h"

QColor SupplyColourAt(int index)
{
    static const QRgb kColours[] = {0x1f77b4, 0xd62728, 0x2ca02c, 0xff7f0e, 0x9467bd, 0x8c564b,
                                    0xe377c2, 0x17becf, 0xbcbd22, 0x393b79, 0x637939, 0xad494a};
    constexpr int count = int(std::size(kColours));
    if (index < count)
        return QColor(kColours[index]);
    // Beyond the palette: hues spread by the golden angle.
    return QColor::fromHsv(int(index * 137.508) % 360, 200, 190);
}

HistoryModel::HistoryModel(QString folder, QObject* parent)
    : QObject(parent), folder_(folder), reader_(std::move(folder)), now_([] { return BenchNowMs(); })
{
    reloadSupplies();
    readRecorded();
    applyPreset(RangePreset::LastHour);
}

void HistoryModel::readRecorded()
{
    qint64 first = 0, last = 0;
    recorded_ = reader_.extent(first, last) ? TimeSpan{first, last + 1} : TimeSpan{};
}

void HistoryModel::reloadSupplies()
{
    available_ = reader_.supplyNames();
    showFirstSupplies();
    emit suppliesChanged();
}

void HistoryModel::showFirstSupplies()
{
    // Until the operator chooses, the first few recorded supplies show, also
    // those that appear in a recording that was empty when the window opened.
    if (!suppliesChosen_ && shown_.isEmpty())
        shown_ = available_.mid(0, DefaultShownSupplies);
}

void HistoryModel::setShownSupplies(const QStringList& supplies)
{
    QStringList canonical;
    for (const QString& s : supplies)
        canonical.append(CanonicalSupplyName(s));
    suppliesChosen_ = true;
    if (canonical == shown_)
        return;
    shown_ = canonical;
    dataMoved();
    emit suppliesChanged();
}

QColor HistoryModel::supplyColour(const QString& supply) const
{
    const qsizetype i = available_.indexOf(supply);
    return SupplyColourAt(int(i < 0 ? available_.size() : i));
}

void HistoryModel::applyPreset(RangePreset preset)
{
    readRecorded();
    preset_ = preset;
    range_ = PresetSpan(preset, now_(), recorded_);
    zoom_.clear();
    moveView(range_, true);
}

void HistoryModel::applyRange(TimeSpan range)
{
    if (range.isEmpty())
        return;
    preset_.reset();
    range_ = range;
    if (follow_) {
        follow_ = false;
        emit followLiveChanged(false);
    }
    zoom_.clear();
    moveView(range_, true);
}

void HistoryModel::setView(TimeSpan view)
{
    if (view.length() < MinimumSpanMs)
        view.to = view.from + MinimumSpanMs;
    moveView(view, true);
}

void HistoryModel::zoomAbout(qint64 anchor, double factor)
{
    setView(ZoomedAbout(view_, anchor, factor));
}

void HistoryModel::panBy(qint64 deltaMs)
{
    if (follow_ && deltaMs != 0) {
        follow_ = false;
        emit followLiveChanged(false);
    }
    moveView(Panned(view_, deltaMs), true);
}

void HistoryModel::fit()
{
    moveView(range_, true);
}

void HistoryModel::goHome()
{
    readRecorded();
    const qint64 start = recorded_.isEmpty() ? range_.from : std::min(range_.from, recorded_.from);
    panBy(start - view_.from);
}

void HistoryModel::goEnd()
{
    readRecorded();
    const qint64 end = follow_ || recorded_.isEmpty() ? std::max(range_.to, view_.to) : recorded_.to;
    moveView(EndingAt(view_, end), true);
}

void HistoryModel::goBack()
{
    if (const std::optional<TimeSpan> span = zoom_.back())
        moveView(*span, false);
}

void HistoryModel::goForward()
{
    if (const std::optional<TimeSpan> span = zoom_.forward())
        moveView(*span, false);
}

void HistoryModel::setFollowLive(bool on)
{
    if (on == follow_)
        return;
    follow_ = on;
    emit followLiveChanged(on);
    if (on)
        refresh();
}

void HistoryModel::refresh()
{
    if (follow_) {
        const qint64 now = now_();
        const qint64 shift = now - range_.to;
        range_ = Panned(range_, shift);
        view_ = EndingAt(view_, now);
        zoom_.replaceCurrent(view_);
    }
    const QStringList before = available_;
    available_ = reader_.supplyNames();
    showFirstSupplies();
    readRecorded();
    dataMoved();
    if (available_ != before)
        emit suppliesChanged();
    emit viewChanged();
}

void HistoryModel::setShown(Quantity q, bool shown)
{
    if (shownQuantities_[int(q)] == shown)
        return;
    shownQuantities_[int(q)] = shown;
    emit quantitiesChanged();
}

void HistoryModel::setCursor(Cursor which, qint64 timeMs)
{
    (which == Cursor::A ? cursorA_ : cursorB_) = timeMs;
    readoutFresh_ = false;
    emit cursorsChanged();
}

void HistoryModel::clearCursors()
{
    cursorA_.reset();
    cursorB_.reset();
    readoutFresh_ = false;
    emit cursorsChanged();
}

void HistoryModel::moveView(TimeSpan view, bool remember)
{
    if (remember)
        zoom_.push(view);
    if (view == view_ && envelopeFresh_)
        return;
    view_ = view;
    envelopeFresh_ = false;
    marksFresh_ = false;
    emit viewChanged();
}

void HistoryModel::dataMoved()
{
    envelopeFresh_ = false;
    marksFresh_ = false;
    readoutFresh_ = false;
}

void HistoryModel::noteError(const StoreResult& r)
{
    if (!r)
        error_ = r.error;
}

const ChartEnvelope& HistoryModel::envelope(int columns)
{
    if (!envelopeFresh_ || envelope_.columns != columns || envelope_.span != view_) {
        const RecordReader::KeepOpen keep(reader_);
        error_.clear();
        noteError(ReadEnvelope(reader_, shown_, view_, columns, envelope_));
        envelopeFresh_ = true;
    }
    return envelope_;
}

const EventMarks& HistoryModel::marks()
{
    if (!marksFresh_) {
        noteError(ReadEventMarks(reader_, shown_, view_, marks_));
        marksFresh_ = true;
    }
    return marks_;
}

QString HistoryModel::readoutText()
{
    if (readoutFresh_)
        return readout_;
    const RecordReader::KeepOpen keep(reader_);
    ReadoutContent content;
    content.cursorA = cursorA_;
    content.cursorB = cursorB_;
    content.supplies = shown_;
    if (cursorA_)
        noteError(ReadValuesAt(reader_, shown_, *cursorA_, content.atA));
    if (cursorB_)
        noteError(ReadValuesAt(reader_, shown_, *cursorB_, content.atB));
    if (cursorA_ && cursorB_) {
        const TimeSpan between{std::min(*cursorA_, *cursorB_), std::max(*cursorA_, *cursorB_)};
        noteError(ReadSpanStatistics(reader_, shown_, between, content.between));
    }
    readout_ = FormatReadout(content);
    readoutFresh_ = true;
    return readout_;
}
