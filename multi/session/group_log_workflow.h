#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <optional>

#include "multi/session/displayed_log.h"
#include "multi/session/group_log.h"
#include "multi/session/multi_session.h"

// The group-log actions the selection dialog confirms (their values are the
// toolbar positions of their buttons).
enum GroupAction { GroupSave = 12, GroupExport = 14, GroupPrint = 17 };

// The multi-supply console's group logs without widgets: the selection
// around an action (polling stopped while the operator chooses, and
// restored once the action has run), saving, exporting, opening and
// deleting, and the log on screen kept apart from the live slots.
//
// The console asks the operator (the dialog, names, confirmations) and
// hands the answers in as values; results come back as return values and
// signals.
class GroupLogWorkflow : public QObject {
    Q_OBJECT
public:
    GroupLogWorkflow(MultiSessionPtr session, Database& db, QObject* parent = nullptr);

    // --- what the slots show ---
    LogSource showing() const { return displayed_.source(); }
    // The loaded log's slots while one is shown, else the live slots.
    const SupplySlot& shownSlot(int i) const;
    const SupplySlot* shownSlots() const;
    // The loaded log's sample period when it gave one, else the live one.
    int shownPeriod() const;
    int shownVisibleCount() const;
    // A slot's chart scales changed in the live slots: a shown log takes them.
    void scalesChanged(int slot);

    // --- the selection around an action ---
    // The operator asked for an action: polling stops while the selection
    // is open. False (nothing done) while another one is pending.
    bool begin(int action);
    // The operator's choice: the table name (for saving) and the slots.
    void choose(const QString& tableName, const SlotSelection& picks);
    // The selection is gone. Without a choice nothing runs and polling
    // comes back as it was; with one, actionDue() follows.
    void dialogClosed();
    int pendingAction() const { return pending_; }
    // An action waits for its selection to close.
    bool actionWaiting() const { return dueTimer_.isActive(); }
    QString tableName() const { return tableName_; }
    const SlotSelection& picks() const { return picks_; }
    // The picked slots of what is shown, as a group log.
    GroupLog pickedLog() const;
    // Polling on again if it was on before the selection and the live slots
    // are shown.
    void restorePolling();
    // The console goes: no pending action runs any more.
    void stop();

    // --- the store and files ---
    QStringList logNames() const;
    bool logExists(const QString& name) const;
    // The picked log saved under `name` (an existing log of that name
    // replaced).
    StoreResult save(const QString& name);
    StoreResult remove(const QString& name);
    // The picked log written to an .xls file; false with the reason.
    bool exportXls(const QString& path, QString* reason) const;
    // An .xls file read as a group log; nothing when it is not one (or is
    // far larger than any).
    static std::optional<GroupLog> readXlsFile(const QString& path);

    // Stops polling (the running pass ends first, so no live reading lands
    // in it) and shows the stored log; the reason when it cannot be read.
    QCoro::Task<std::optional<QString>> openStored(QString name);
    // Stops polling and shows a log read from a file.
    QCoro::Task<void> showFile(GroupLog log);
    // Back to the live slots: the roster is read and identified again and
    // polling resumes with a pass at once, at `samplePeriod` seconds (a
    // newer choice made meanwhile stands). False when the live slots were
    // already shown or the console is going.
    QCoro::Task<bool> backToLive(int samplePeriod);

signals:
    // The selection closed with a choice: the console runs the action, then
    // calls restorePolling() when `restore`.
    void actionDue(int action, bool restore);
    // A loaded log is on screen; `firstSlot` its first block's, or -1.
    void logShown(int firstSlot);
    // The live slots are shown again, just before the first pass.
    void liveShown();

private:
    void dueTick();
    bool going() const { return session_->unloading() || session_->closing(); }

    MultiSessionPtr session_;
    Database& db_;
    DisplayedLog displayed_;
    // Runs the chosen action once the selection has closed.
    QTimer dueTimer_;
    int pending_ = 0;
    bool selectionOpen_ = false;
    bool selectionClosed_ = false;
    bool chosen_ = false;
    bool pollingWasOn_ = false;
    QString tableName_;
    SlotSelection picks_{};
};
