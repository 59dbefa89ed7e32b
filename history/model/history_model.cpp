#include "history/model/history_model.h"

#include <algorithm>

#include "common/bench_events.h"
#include "history/model/cursor_readout.h"
#include "history/model/span_statistics.h"

QColor SupplyColourAt(int index)
{
    // Thirty-two colours, each pair far apart to the eye (CIE L*a*b*
    // distance 20 or more) and dark enough to read on white: a bench full
    // of supplies never shows two alike.
    static const QRgb kColours[] = {0x1f77b4, 0xd62728, 0x2ca02c, 0xff7f0e, 0x9467bd, 0x8c564b, 0xe377c2, 0x17becf,
                                    0xbcbd22, 0x393b79, 0x637939, 0xad494a, 0x0000ff, 0xff22ff, 0x4411aa, 0x004444,
                                    0xff0077, 0x996600, 0xbbaabb, 0x770055, 0x0077ff, 0x00bb88, 0xdd00aa, 0xbb66ff,
                                    0xccaa77, 0x00cc00, 0xff8866, 0x9911ee, 0x779988, 0x99aaff, 0x666677, 0x882299};
    constexpr int count = int(std::size(kColours));
    if (index >= 0 && index < count)
        return QColor(kColours[index]);
    // Beyond a full bench: hues spread by the golden angle.
    return QColor::fromHsv(int(std::max(index, 0) * 137.508) % 360, 200, 190);
}

HistoryModel::HistoryModel(QString folder, QObject* parent)
    : QObject(parent), folder_(folder), reader_(std::move(folder)), now_([] { return BenchNowMs(); })
{
    connect(&reader_, &HistoryReader::blocksRead, this, &HistoryModel::blocksArrived);
    connect(&reader_, &HistoryReader::catalogRead, this, &HistoryModel::catalogArrived);
    connect(&reader_, &HistoryReader::settled, this, &HistoryModel::readsSettled);
    reader_.requestCatalog();
    applyPreset(RangePreset::LastHour);
}

void HistoryModel::catalogArrived(const RecordingCatalog& catalog)
{
    catalogRead_ = true;
    if (catalog.generation != generation_) {
        // A file came, went or was replaced: read the view again.
        generation_ = catalog.generation;
        cache_.clear();
    }
    badFiles_ = catalog.badFiles;
    recorded_ = catalog.recorded;
    const QStringList before = available_;
    available_ = catalog.supplies;
    showFirstSupplies();
    dataMoved();
    if (wholePending_ && preset_ == RangePreset::WholeRecording) {
        wholePending_ = false;
        range_ = PresetSpan(RangePreset::WholeRecording, now_(), recorded_);
        zoom_.clear();
        moveView(range_, true);
    }
    wholePending_ = false;
    if (available_ != before)
        emit suppliesChanged();
    emit dataChanged();
}

void HistoryModel::blocksArrived(const std::vector<BlockPtr>& blocks, const QHash<QString, QString>& bad)
{
    for (const BlockPtr& b : blocks)
        cache_.insert(b);
    badFiles_ = bad;
    dataMoved();
    emit dataChanged();
}

QString HistoryModel::lastError() const
{
    QStringList named;
    for (auto it = badFiles_.constBegin(); it != badFiles_.constEnd(); ++it)
        named << it.key() + QStringLiteral(": ") + it.value();
    named.sort();
    return named.join(QStringLiteral("; "));
}

void HistoryModel::reloadSupplies()
{
    reader_.requestCatalog();
}

void HistoryModel::showFirstSupplies()
{
    // Until the operator chooses, the first few recorded supplies show, also
    // those that appear in a recording that was empty when the window opened.
    if (!suppliesChosen_ && shown_.isEmpty()) {
        shown_ = available_.mid(0, DefaultShownSupplies);
        if (!shown_.isEmpty())
            emit suppliesChanged();
    }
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
    preset_ = preset;
    range_ = PresetSpan(preset, now_(), recorded_);
    if (preset == RangePreset::WholeRecording) {
        // The recording may have grown: its ends are looked at again.
        wholePending_ = true;
        reader_.requestCatalog();
    }
    zoom_.clear();
    moveView(range_, true);
}

void HistoryModel::applyRange(TimeSpan range)
{
    if (range.isEmpty())
        return;
    preset_.reset();
    wholePending_ = false;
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
    wholePending_ = false;
    moveView(view, true);
}

void HistoryModel::zoomAbout(qint64 anchor, double factor)
{
    setView(ZoomedAbout(view_, anchor, factor));
}

void HistoryModel::panBy(qint64 deltaMs, bool remember)
{
    if (follow_ && deltaMs != 0) {
        follow_ = false;
        emit followLiveChanged(false);
    }
    wholePending_ = false;
    moveView(Panned(view_, deltaMs), remember);
}

void HistoryModel::rememberView()
{
    zoom_.push(view_);
    emit viewChanged();
}

void HistoryModel::fit()
{
    // The recorded readings inside the range, not the range's empty ends.
    const TimeSpan inside{std::max(range_.from, recorded_.from), std::min(range_.to, recorded_.to)};
    moveView(!recorded_.isEmpty() && inside.length() >= MinimumSpanMs ? inside : range_, true);
}

void HistoryModel::goHome()
{
    const qint64 start = recorded_.isEmpty() ? range_.from : std::min(range_.from, recorded_.from);
    panBy(start - view_.from);
}

void HistoryModel::goEnd()
{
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
        if (preset_ == RangePreset::WholeRecording) {
            // The whole recording keeps its start and grows to now.
            const bool wholeShown = view_ == range_;
            range_.to = std::max(now, range_.from + MinimumSpanMs);
            view_ = wholeShown ? range_ : EndingAt(view_, now);
        } else {
            range_ = Panned(range_, now - range_.to);
            view_ = EndingAt(view_, now);
        }
        zoom_.replaceCurrent(view_);
    }
    // Only what may still grow is read again; the rest stays.
    reader_.requestCatalog();
    cache_.markGrowingStale();
    dataMoved();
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

void HistoryModel::requestView()
{
    std::vector<BlockKey> keys = envelopeNeeds_;
    keys.insert(keys.end(), marksNeeds_.begin(), marksNeeds_.end());
    reader_.request(HistoryReader::Kind::View, std::move(keys));
}

const ChartEnvelope& HistoryModel::envelope(int columns)
{
    if (!envelopeFresh_ || envelope_.columns != columns || envelope_.span != view_) {
        envelopeNeeds_ = EnvelopeFromBlocks(cache_, shown_, view_, columns, envelope_).keys;
        envelopeFresh_ = true;
        requestView();
    }
    return envelope_;
}

const EventMarks& HistoryModel::marks()
{
    if (!marksFresh_) {
        marksNeeds_ = MarksFromBlocks(cache_, shown_, view_, marks_).keys;
        marksFresh_ = true;
        requestView();
    }
    return marks_;
}

QString HistoryModel::readoutText()
{
    if (readoutFresh_)
        return readout_;
    ReadoutContent content;
    content.cursorA = cursorA_;
    content.cursorB = cursorB_;
    content.supplies = shown_;
    reader_.request(HistoryReader::Kind::Readout, ReadoutFromBlocks(cache_, content).keys);
    readout_ = FormatReadout(content);
    readoutFresh_ = true;
    return readout_;
}
