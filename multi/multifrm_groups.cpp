// The multi-supply console's group logs: the selection dialog and TimerOI,
// saving to and opening from the store, deleting, and the .xls files.
#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLabel>

#include "ui/busy_cursor.h"
#include "ui/prompter.h"
#include "common/atomic_save.h"
#include "common/file_names.h"
#include "multi/session/group_log_readers.h"
#include "multi/multifrm.h"
#include "multi/session/poll_schedule.h"
#include "multi/print_group_log.h"
#include "store/store.h"

namespace {

const QString kCloseTable = QStringLiteral("(Close Table)");

} // namespace

void MultiFrm::ListGroupLogs()
{
    const QSignalBlocker quiet(CmbTable);
    CmbTable->clear();
    CmbTable->addItem(kCloseTable);
    CmbTable->addItems(::ListGroupLogs(store_.db()));
    CmbTable->setCurrentIndex(0);
    button[13]->setEnabled(false);
}

void MultiFrm::CmbTable_Click()
{
    const int index = CmbTable->currentIndex();
    button[13]->setEnabled(index > 0);
    if (index <= 0)
        launch(backToLive());
    else
        launch(openGroupLog(CmbTable->currentText()));
}

// ---------------------------------------------------------------- dialog flow

void MultiFrm::OpenGroupDialog(int action)
{
    if (groupDialog_ || unloading_)
        return;
    PollingWasEnabled = session_->PollingOn;
    GroupSelection selection;
    for (int i = 0; i < MaxSupplies; ++i)
        selection[size_t(i)] = {slot(i).Connect, slot(i).Location, slot(i).Description};
    PendingGroupAction = action;
    GroupDialogClosed = false;
    GroupDialogOpen = true;
    groupConfirmed_ = false;
    session_->launch(session_->StopPolling());
    auto* dialog = new OutPutFrm(action, selection, this);
    groupDialog_ = dialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    connect(dialog, &OutPutFrm::nameRefused, this, [this, dialog](const QString& problem) {
        Prompter::current().notice(dialog, problem);
    });
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        GroupTableName = dialog->tableName();
        groupPicks_ = dialog->selected();
        groupConfirmed_ = true;
        GroupDialogOpen = false;
    });
    connect(dialog, &QDialog::finished, this, [this] {
        GroupDialogClosed = true;
        if (!groupConfirmed_) {
            // Closed without confirming: nothing runs, polling comes back once.
            TimerOI.stop();
            GroupDialogOpen = false;
            PendingGroupAction = 0;
            restorePolling();
        }
    });
    dialog->open();
    TimerOI.start();
}

void MultiFrm::restorePolling()
{
    if (PollingWasEnabled && showing_ == Showing::Live && !unloading_)
        session_->StartPolling();
}

void MultiFrm::TimerOI_Timer()
{
    if (GroupDialogOpen)
        return;
    TimerOI.stop();
    const int action = PendingGroupAction;
    PendingGroupAction = 0;
    if (!groupConfirmed_)
        return;
    groupConfirmed_ = false;
    launch(runGroupAction(action, GroupDialogClosed));
}

QCoro::Task<void> MultiFrm::runGroupAction(int action, bool restore)
{
    QPointer<MultiFrm> self(this);
    if (action == GroupSave)
        co_await saveGroupLog();
    else if (action == GroupExport)
        co_await exportGroupXls();
    else if (action == GroupPrint)
        // The preview opens without waiting; polling comes back meanwhile.
        OpenPrintPreview(this, GroupLogPrintJob(GroupPrintOf(session_->SupplySlots.data(), groupPicks_,
                                                             session_->SamplePeriod, QDateTime::currentDateTime())));
    if (self && restore)
        restorePolling();
}

// ---------------------------------------------------------------- store

QCoro::Task<void> MultiFrm::saveGroupLog()
{
    QPointer<MultiFrm> self(this);
    if (GroupTableName.isEmpty())
        co_return;
    const QString name = GroupTableName;
    if (ExistingGroupTable(store_.db(), name)) {
        const Prompter::Answer a =
            co_await Prompter::current().question(this, QStringLiteral("Log Table already exist. Overwrte it ?"));
        if (!self || a != Prompter::Answer::Yes)
            co_return;
    }
    StoreResult saved;
    {
        BusyCursor busy;
        const GroupLog log = GroupLogFromSlots(session_->SupplySlots.data(), groupPicks_, session_->SamplePeriod);
        saved = SaveGroupLog(store_.db(), name, log, QDateTime::currentDateTime());
    }
    ListGroupLogs();
    if (!saved)
        co_await Prompter::current().notice(this, QStringLiteral("The log table was not saved: ") + saved.error);
}

QCoro::Task<void> MultiFrm::deleteGroupLog()
{
    QPointer<MultiFrm> self(this);
    const QString name = CmbTable->currentIndex() > 0 ? CmbTable->currentText() : QString();
    if (name.isEmpty() || name == QLatin1String("(Untitle)"))
        co_return;
    CmdOKConnect_Click();
    if (!ExistingGroupTable(store_.db(), name)) {
        co_await Prompter::current().notice(this, QStringLiteral("' ") + name + QStringLiteral(" ' table no exist !"));
        if (self)
            ListGroupLogs();
        co_return;
    }
    const Prompter::Answer a = co_await Prompter::current().question(
        this, QStringLiteral("Are you sure to delete th Log '") + name + QStringLiteral("' ?"));
    if (!self || a != Prompter::Answer::Yes)
        co_return;
    const StoreResult deleted = DeleteGroupLog(store_.db(), name);
    ListGroupLogs();
    co_await backToLive();
    if (self && !deleted)
        co_await Prompter::current().notice(this, QStringLiteral("The log table was not deleted: ") + deleted.error);
}

QCoro::Task<void> MultiFrm::openGroupLog(QString name)
{
    QPointer<MultiFrm> self(this);
    MultiSessionPtr session = session_;
    // The pass ends first: no live reading lands in the loaded log.
    co_await session->StopPolling();
    if (!self)
        co_return;
    QString error;
    const std::optional<GroupLog> log = OpenGroupLog(store_.db(), name, &error);
    if (!log) {
        co_await Prompter::current().notice(this, QStringLiteral("The log table could not be read: ") + error);
        co_return;
    }
    showLoadedLog(*log, Showing::Table);
}

void MultiFrm::showLoadedLog(const GroupLog& log, Showing source)
{
    showing_ = source;
    const int first = ApplyGroupLog(log, session_->SupplySlots.data());
    int visible = 0;
    for (int i = 0; i < MaxSupplies; ++i)
        visible += slot(i).Visible ? 1 : 0;
    session_->ConnectCount = qint16(visible);
    session_->VisibleCount = qint16(visible);
    if (log.period > 0) {
        session_->SamplePeriod = log.period;
        selectSamplePeriod(log.period);
    }
    if (first >= 0)
        SelectSupply(first);
    setPanel(8, QStringLiteral("Connect:Non "));
    setPanel(9, QStringLiteral("Visible:") + QString::number(visible) + QLatin1Char(' '));
    setPanel(10, source == Showing::Table ? QStringLiteral("View:Table ") : QStringLiteral("View:xlsFile "));
    LayoutThumbnails();
    arrangeView();
    RefreshPanels();
}

QCoro::Task<void> MultiFrm::backToLive()
{
    QPointer<MultiFrm> self(this);
    MultiSessionPtr session = session_;
    if (showing_ == Showing::Live) {
        RefreshPanels();
        co_return;
    }
    showing_ = Showing::Live;
    {
        const QSignalBlocker quiet(CmbTable);
        CmbTable->setCurrentIndex(0);
    }
    // The roster is read and identified again; the logs start afresh.
    co_await session->LoadRoster();
    if (!self || unloading_)
        co_return;
    session->setSamplePeriod(SamplePeriodFromText(CmbSample->currentText()));
    writeCountPanels();
    setPanel(10, QStringLiteral("View:Now "));
    for (int i = 0; i < MaxSupplies; ++i)
        TS[size_t(i)]->writeScaleLabels(slot(i));
    SelectSupply(session->SelectedSupply);
    LayoutThumbnails();
    arrangeView();
    session->PollingOn = true;
    session->launch(session->PollSupplies());
}

// ---------------------------------------------------------------- files

QCoro::Task<void> MultiFrm::exportGroupXls()
{
    QPointer<MultiFrm> self(this);
    QString path = co_await Prompter::current().saveFileName(
        this, GroupXlsProposedName(QDateTime::currentDateTime()), QStringLiteral("*.xls"));
    if (!self || path.isEmpty())
        co_return;
    path = GroupXlsPath(path);
    if (QFileInfo::exists(path)) {
        const Prompter::Answer a = co_await Prompter::current().question(this, OverwriteQuestion(path));
        if (!self || a != Prompter::Answer::Yes)
            co_return;
    }
    const GroupLog log = GroupLogFromSlots(session_->SupplySlots.data(), groupPicks_, session_->SamplePeriod);
    QString reason;
    if (!SaveFileAtomically(path, WriteGroupXls(log), &reason))
        co_await Prompter::current().notice(this, QStringLiteral("The file '") + QFileInfo(path).fileName() +
                                                      QStringLiteral("' could not be written: ") + reason);
}

QCoro::Task<void> MultiFrm::openGroupXls()
{
    QPointer<MultiFrm> self(this);
    MultiSessionPtr session = session_;
    const QString path = co_await Prompter::current().openFileName(this, QStringLiteral("*.xls"));
    if (!self || path.isEmpty())
        co_return;
    QFile file(path);
    // A file far larger than any group log is refused before it is read (and
    // one that grows meanwhile is read no further than the limit).
    const bool fits = QFileInfo(path).size() <= MaxGroupXlsBytes;
    const QByteArray bytes = fits && file.open(QIODevice::ReadOnly) ? file.read(MaxGroupXlsBytes + 1) : QByteArray();
    const std::optional<GroupLog> log =
        bytes.size() <= MaxGroupXlsBytes ? ReadGroupXls(bytes) : std::optional<GroupLog>();
    if (!log) {
        co_await Prompter::current().notice(this, QStringLiteral("Sorry ! The file isn't a 'Data Log' table ."));
        co_return;
    }
    co_await session->StopPolling();
    if (!self)
        co_return;
    showLoadedLog(*log, Showing::File);
}
