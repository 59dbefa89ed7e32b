#pragma once
#include <QColor>
#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

#include "history/model/block_cache.h"
#include "history/model/column_envelope.h"
#include "history/model/event_marks.h"
#include "history/model/history_reader.h"
#include "history/model/time_span.h"

// The quantities the chart can show, each on its own axis.
enum class Quantity { Volts, Amps, Watts };

// The history window's state, without widgets: the recording folder, the
// range chosen and the view inside it with its zoom history, the supplies
// shown, the two cursors, and what is read for them (envelopes, marks, the
// readout). The recording is read on a thread of its own into blocks kept
// by file stretch and tier: what is asked for comes from what is there at
// once, the rest is read and dataChanged() says when it came.
class HistoryModel : public QObject {
    Q_OBJECT
public:
    explicit HistoryModel(QString folder, QObject* parent = nullptr);

    QString folder() const { return folder_; }
    // The clock that "follow live" and the presets count from.
    void setClock(std::function<qint64()> now) { now_ = std::move(now); }
    qint64 now() const { return now_(); }

    // Supplies.
    QStringList availableSupplies() const { return available_; }
    void reloadSupplies();
    QStringList shownSupplies() const { return shown_; }
    void setShownSupplies(const QStringList& supplies);
    static constexpr int DefaultShownSupplies = 4;
    // A supply's colour, the same in every view of the recording.
    QColor supplyColour(const QString& supply) const;

    // Range and view.
    TimeSpan range() const { return range_; }
    TimeSpan view() const { return view_; }
    TimeSpan recorded() const { return recorded_; }
    void applyPreset(RangePreset preset);
    // The preset the range came from; none after a from/to range.
    std::optional<RangePreset> preset() const { return preset_; }
    void applyRange(TimeSpan range);
    void setView(TimeSpan view);
    void zoomAbout(qint64 anchor, double factor);
    // A pan; with `remember` false it is no step of its own (a drag is one
    // step, made by rememberView() when it ends).
    void panBy(qint64 deltaMs, bool remember = true);
    void rememberView();
    void fit();
    void goHome();
    void goEnd();
    bool canGoBack() const { return zoom_.canGoBack(); }
    bool canGoForward() const { return zoom_.canGoForward(); }
    void goBack();
    void goForward();

    // Follow live: the range and view keep ending at now; refresh() moves
    // them there and re-reads what the growing files hold.
    bool followLive() const { return follow_; }
    void setFollowLive(bool on);
    void refresh();

    // Quantities shown.
    bool isShown(Quantity q) const { return shownQuantities_[int(q)]; }
    void setShown(Quantity q, bool shown);

    // Cursors.
    enum class Cursor { A, B };
    std::optional<qint64> cursor(Cursor which) const { return which == Cursor::A ? cursorA_ : cursorB_; }
    void setCursor(Cursor which, qint64 timeMs);
    void clearCursors();

    // What is read for the view, for `columns` pixel columns.
    const ChartEnvelope& envelope(int columns);
    const EventMarks& marks();
    QString readoutText();
    // The files skipped, each named with its reason; empty when all read.
    QString lastError() const;
    QHash<QString, QString> badFiles() const { return badFiles_; }
    // Something asked for is still being read.
    bool isReading() const { return reader_.isBusy(); }
    bool catalogRead() const { return catalogRead_; }
    BlockCache& cache() { return cache_; }

signals:
    void viewChanged();
    void suppliesChanged();
    void cursorsChanged();
    void followLiveChanged(bool on);
    void quantitiesChanged();
    // Blocks came in: the chart and the readout have more to show.
    void dataChanged();
    // Nothing asked for is being read any more.
    void readsSettled();

private:
    void moveView(TimeSpan view, bool remember);
    void dataMoved();
    void showFirstSupplies();
    void blocksArrived(const std::vector<BlockPtr>& blocks, const QHash<QString, QString>& bad);
    void catalogArrived(const RecordingCatalog& catalog);
    void requestView();

    QString folder_;
    HistoryReader reader_;
    BlockCache cache_;
    bool catalogRead_ = false;
    int generation_ = 0;
    bool wholePending_ = false;
    QHash<QString, QString> badFiles_;
    std::vector<BlockKey> envelopeNeeds_, marksNeeds_;
    std::function<qint64()> now_;
    QStringList available_;
    QStringList shown_;
    bool suppliesChosen_ = false;
    TimeSpan recorded_;
    TimeSpan range_;
    TimeSpan view_;
    ZoomHistory zoom_;
    bool follow_ = false;
    std::optional<RangePreset> preset_;
    bool shownQuantities_[3] = {true, true, true};
    std::optional<qint64> cursorA_, cursorB_;

    ChartEnvelope envelope_;
    bool envelopeFresh_ = false;
    EventMarks marks_;
    bool marksFresh_ = false;
    QString readout_;
    bool readoutFresh_ = false;
};

// The colour of the n-th supply of a recording.
QColor SupplyColourAt(int index);
