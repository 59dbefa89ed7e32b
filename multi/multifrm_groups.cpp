// The multi-supply console's group logs as the operator sees them: the
// selection dialog, the list of saved logs and the prompts around saving,
// exporting, opening and deleting. GroupLogWorkflow does the work.
#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QLabel>

#include "ui/busy_cursor.h"
#include "ui/prompter.h"
#include "common/file_names.h"
#include "multi/multifrm.h"
#include "multi/session/poll_schedule.h"
#include "multi/print_group_log.h"

namespace {

const QString kCloseTable = QStringLiteral("(Close Table)");

} // namespace

void MultiFrm::listGroupLogs()
{
    const QSignalBlocker quiet(groupLogBox_);
    groupLogBox_->clear();
    groupLogBox_->addItem(kCloseTable);
    groupLogBox_->addItems(groupLogs_->logNames());
    groupLogBox_->setCurrentIndex(0);
    deleteLogAction_->setEnabled(false);
}

void MultiFrm::groupLogChosen()
{
    const int index = groupLogBox_->currentIndex();
    deleteLogAction_->setEnabled(index > 0);
    if (index <= 0)
        launch(backToLive());
    else
        launch(openGroupLog(groupLogBox_->currentText()));
}

void MultiFrm::saveLogClicked()
{
    openGroupDialog(GroupSave);
}

void MultiFrm::deleteLogClicked()
{
    launch(deleteGroupLog());
}

void MultiFrm::exportXlsClicked()
{
    openGroupDialog(GroupExport);
}

void MultiFrm::openXlsClicked()
{
    launch(openGroupXls());
}

void MultiFrm::closeLogClicked()
{
    launch(backToLive());
}

void MultiFrm::printLogClicked()
{
    openGroupDialog(GroupPrint);
}

// ---------------------------------------------------------------- dialog

void MultiFrm::openGroupDialog(int action)
{
    if (groupDialog_ || unloading_ || !groupLogs_->begin(action))
        return;
    GroupSelection selection;
    for (int i = 0; i < MaxSupplies; ++i)
        selection[size_t(i)] = {slot(i).Connect, slot(i).Location, slot(i).Description};
    auto* dialog = new OutPutFrm(action, selection, this);
    groupDialog_ = dialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    connect(dialog, &OutPutFrm::nameRefused, this, [dialog](const QString& problem) {
        Prompter::current().notice(dialog, problem);
    });
    connect(dialog, &QDialog::accepted, this,
            [this, dialog] { groupLogs_->choose(dialog->tableName(), dialog->selected()); });
    connect(dialog, &QDialog::finished, groupLogs_, &GroupLogWorkflow::dialogClosed);
    dialog->open();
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
        OpenPrintPreview(this, GroupLogPrintJob(GroupPrintOf(groupLogs_->shownSlots(), groupLogs_->picks(),
                                                             groupLogs_->shownPeriod(), QDateTime::currentDateTime())));
    if (self && restore)
        groupLogs_->restorePolling();
}

// ---------------------------------------------------------------- store

QCoro::Task<void> MultiFrm::saveGroupLog()
{
    QPointer<MultiFrm> self(this);
    const QString name = groupLogs_->tableName();
    if (name.isEmpty())
        co_return;
    if (groupLogs_->logExists(name)) {
        const Prompter::Answer a =
            co_await Prompter::current().question(this, QStringLiteral("Log Table already exist. Overwrte it ?"));
        if (!self || a != Prompter::Answer::Yes)
            co_return;
    }
    StoreResult saved;
    {
        BusyCursor busy;
        saved = groupLogs_->save(name);
    }
    listGroupLogs();
    if (!saved)
        co_await Prompter::current().notice(this, QStringLiteral("The log table was not saved: ") + saved.error);
}

QCoro::Task<void> MultiFrm::deleteGroupLog()
{
    QPointer<MultiFrm> self(this);
    const QString name = groupLogBox_->currentIndex() > 0 ? groupLogBox_->currentText() : QString();
    if (name.isEmpty() || name == QLatin1String("(Untitle)"))
        co_return;
    closeConnectSetup();
    if (!groupLogs_->logExists(name)) {
        co_await Prompter::current().notice(this, QStringLiteral("' ") + name + QStringLiteral(" ' table no exist !"));
        if (self)
            listGroupLogs();
        co_return;
    }
    const Prompter::Answer a = co_await Prompter::current().question(
        this, QStringLiteral("Are you sure to delete th Log '") + name + QStringLiteral("' ?"));
    if (!self || a != Prompter::Answer::Yes)
        co_return;
    const StoreResult deleted = groupLogs_->remove(name);
    listGroupLogs();
    co_await backToLive();
    if (self && !deleted)
        co_await Prompter::current().notice(this, QStringLiteral("The log table was not deleted: ") + deleted.error);
}

QCoro::Task<void> MultiFrm::openGroupLog(QString name)
{
    QPointer<MultiFrm> self(this);
    const std::optional<QString> error = co_await groupLogs_->openStored(name);
    if (self && error)
        co_await Prompter::current().notice(this, QStringLiteral("The log table could not be read: ") + *error);
}

void MultiFrm::showLoadedLog(int first)
{
    const int period = groupLogs_->shownPeriod();
    if (period > 0)
        selectSamplePeriod(period);
    if (first >= 0)
        selectSupply(first);
    setStatus(8, QStringLiteral("Connect:Non "));
    setStatus(9, QStringLiteral("Visible:") + QString::number(groupLogs_->shownVisibleCount()) + QLatin1Char(' '));
    setStatus(10, showing() == Showing::Table ? QStringLiteral("View:Table ") : QStringLiteral("View:xlsFile "));
    layoutThumbnails();
    arrangeView();
    refreshPanels();
}

QCoro::Task<void> MultiFrm::backToLive()
{
    if (showing() == Showing::Live) {
        refreshPanels();
        co_return;
    }
    {
        const QSignalBlocker quiet(groupLogBox_);
        groupLogBox_->setCurrentIndex(0);
    }
    co_await groupLogs_->backToLive(SamplePeriodFromText(samplePeriodBox_->currentText()));
}

void MultiFrm::showLiveAgain()
{
    writeCountPanels();
    setStatus(10, QStringLiteral("View:Now "));
    for (int i = 0; i < MaxSupplies; ++i)
        thumbnails_[size_t(i)]->writeScaleLabels(slot(i));
    selectSupply(selected_);
    layoutThumbnails();
    arrangeView();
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
    QString reason;
    if (!groupLogs_->exportXls(path, &reason))
        co_await Prompter::current().notice(this, QStringLiteral("The file '") + QFileInfo(path).fileName() +
                                                      QStringLiteral("' could not be written: ") + reason);
}

QCoro::Task<void> MultiFrm::openGroupXls()
{
    QPointer<MultiFrm> self(this);
    const QString path = co_await Prompter::current().openFileName(this, QStringLiteral("*.xls"));
    if (!self || path.isEmpty())
        co_return;
    const std::optional<GroupLog> log = GroupLogWorkflow::readXlsFile(path);
    if (!log) {
        co_await Prompter::current().notice(this, QStringLiteral("Sorry ! The file isn't a 'Data Log' table ."));
        co_return;
    }
    co_await groupLogs_->showFile(*log);
}
