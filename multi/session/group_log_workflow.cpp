#include "multi/session/group_log_workflow.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include "common/atomic_save.h"
#include "multi/session/group_log_readers.h"

GroupLogWorkflow::GroupLogWorkflow(MultiSessionPtr session, Database& db, QObject* parent)
    : QObject(parent), session_(std::move(session)), db_(db)
{
    dueTimer_.setInterval(100);
    connect(&dueTimer_, &QTimer::timeout, this, &GroupLogWorkflow::dueTick);
}

// ---------------------------------------------------------------- shown slots

const SupplySlot& GroupLogWorkflow::shownSlot(int i) const
{
    return displayed_.isLive() ? session_->slot(i) : displayed_.slot(i);
}

const SupplySlot* GroupLogWorkflow::shownSlots() const
{
    return displayed_.isLive() ? session_->roster() : displayed_.all();
}

int GroupLogWorkflow::shownPeriod() const
{
    return !displayed_.isLive() && displayed_.period() > 0 ? displayed_.period() : session_->samplePeriod();
}

int GroupLogWorkflow::shownVisibleCount() const
{
    int visible = 0;
    for (int i = 0; i < MaxSupplies; ++i)
        visible += shownSlot(i).Visible ? 1 : 0;
    return visible;
}

void GroupLogWorkflow::scalesChanged(int slot)
{
    displayed_.takeScales(slot, session_->slot(slot));
}

// ---------------------------------------------------------------- selection

bool GroupLogWorkflow::begin(int action)
{
    if (pending_ != 0 || selectionOpen_ || going())
        return false;
    pollingWasOn_ = session_->pollingOn();
    pending_ = action;
    selectionClosed_ = false;
    selectionOpen_ = true;
    chosen_ = false;
    session_->launch(session_->StopPolling());
    dueTimer_.start();
    return true;
}

void GroupLogWorkflow::choose(const QString& tableName, const SlotSelection& picks)
{
    tableName_ = tableName;
    picks_ = picks;
    chosen_ = true;
    selectionOpen_ = false;
}

void GroupLogWorkflow::dialogClosed()
{
    selectionClosed_ = true;
    if (chosen_)
        return;
    dueTimer_.stop();
    selectionOpen_ = false;
    pending_ = 0;
    restorePolling();
}

void GroupLogWorkflow::dueTick()
{
    if (selectionOpen_)
        return;
    dueTimer_.stop();
    const int action = pending_;
    pending_ = 0;
    if (!chosen_)
        return;
    chosen_ = false;
    emit actionDue(action, selectionClosed_);
}

void GroupLogWorkflow::restorePolling()
{
    if (pollingWasOn_ && displayed_.isLive() && !session_->unloading())
        session_->StartPolling();
}

void GroupLogWorkflow::stop()
{
    dueTimer_.stop();
}

GroupLog GroupLogWorkflow::pickedLog() const
{
    return GroupLogFromSlots(shownSlots(), picks_, shownPeriod());
}

// ---------------------------------------------------------------- store and files

QStringList GroupLogWorkflow::logNames() const
{
    return ListGroupLogs(db_);
}

bool GroupLogWorkflow::logExists(const QString& name) const
{
    return ExistingGroupTable(db_, name).has_value();
}

StoreResult GroupLogWorkflow::save(const QString& name)
{
    return SaveGroupLog(db_, name, pickedLog(), QDateTime::currentDateTime());
}

StoreResult GroupLogWorkflow::remove(const QString& name)
{
    return DeleteGroupLog(db_, name);
}

bool GroupLogWorkflow::exportXls(const QString& path, QString* reason) const
{
    return SaveFileAtomically(path, WriteGroupXls(pickedLog()), reason);
}

std::optional<GroupLog> GroupLogWorkflow::readXlsFile(const QString& path)
{
    QFile file(path);
    // A file far larger than any group log is refused before it is read (and
    // one that grows meanwhile is read no further than the limit).
    const bool fits = QFileInfo(path).size() <= MaxGroupXlsBytes;
    const QByteArray bytes = fits && file.open(QIODevice::ReadOnly) ? file.read(MaxGroupXlsBytes + 1) : QByteArray();
    return bytes.size() <= MaxGroupXlsBytes ? ReadGroupXls(bytes) : std::optional<GroupLog>();
}

QCoro::Task<std::optional<QString>> GroupLogWorkflow::openStored(QString name)
{
    QPointer<GroupLogWorkflow> self(this);
    MultiSessionPtr session = session_;
    co_await session->StopPolling();
    if (!self)
        co_return std::nullopt;
    QString error;
    const std::optional<GroupLog> log = OpenGroupLog(db_, name, &error);
    if (!log)
        co_return error;
    emit logShown(displayed_.show(*log, LogSource::Table, session_->roster()));
    co_return std::nullopt;
}

QCoro::Task<void> GroupLogWorkflow::showFile(GroupLog log)
{
    QPointer<GroupLogWorkflow> self(this);
    MultiSessionPtr session = session_;
    co_await session->StopPolling();
    if (!self)
        co_return;
    emit logShown(displayed_.show(log, LogSource::File, session_->roster()));
}

QCoro::Task<bool> GroupLogWorkflow::backToLive(int samplePeriod)
{
    QPointer<GroupLogWorkflow> self(this);
    MultiSessionPtr session = session_;
    if (displayed_.isLive())
        co_return false;
    displayed_.clear();
    const int periodBefore = session->samplePeriod();
    // The roster is read and identified again; the logs start afresh.
    co_await session->LoadRoster();
    if (!self || going())
        co_return false;
    if (session->samplePeriod() == periodBefore)
        session->setSamplePeriod(samplePeriod);
    emit liveShown();
    session->ResumePolling();
    co_return true;
}
