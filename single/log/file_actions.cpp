#include "single/log/file_actions.h"

#include "ui/busy_cursor.h"
#include "ui/prompter.h"
#include "single/log/data_log_tab.h"
#include "single/log/print_actions.h"
#include "single/log/table_file_io.h"
#include "single/log/toolbar2.h"
#include "single/session/data_logger.h"

#include <QAction>
#include <QFileInfo>
#include <QToolBar>
#include <QWidget>

namespace {
QString call(const std::function<QString()>& f)
{
    return f ? f() : QString();
}
} // namespace

FileActions::FileActions(QWidget* window)
    : QObject(window)
    , window_(window)
    , clock_([] { return QDateTime::currentDateTime(); })
{
    setObjectName(QStringLiteral("FileActions"));
    print_ = new PrintActions(window, this);
}

void FileActions::setConsoleTexts(ConsoleTextAccess texts)
{
    texts_ = std::move(texts);
}

void FileActions::setWaveformTable(WaveformTableAccess access)
{
    waveform_ = std::move(access);
    refreshButtons();
}

void FileActions::setStepTable(StepTableAccess access)
{
    steps_ = std::move(access);
    refreshButtons();
}

void FileActions::setDataLogTab(DataLogTab* tab)
{
    dataLog_ = tab;
    refreshButtons();
}

DataLogTab* FileActions::dataLogTab() const
{
    return dataLog_;
}

void FileActions::setLauncher(std::function<void(QCoro::Task<void>&&)> launch)
{
    launch_ = std::move(launch);
}

void FileActions::setClock(std::function<QDateTime()> clock)
{
    if (clock)
        clock_ = std::move(clock);
}

bool FileActions::canSave(int tab) const
{
    const auto kind = TableKindOfTab(tab);
    if (!kind)
        return false;
    switch (*kind) {
    case TableKind::Waveform: return waveform_.tables && waveform_.setTables;
    case TableKind::Steps: return steps_.table && steps_.setTable;
    case TableKind::DataLog: return !dataLog_.isNull();
    }
    return false;
}

bool FileActions::canOpen(int tab) const
{
    return canSave(tab) && !running(*TableKindOfTab(tab));
}

bool FileActions::running(TableKind kind) const
{
    switch (kind) {
    case TableKind::Waveform: return waveform_.running && waveform_.running();
    case TableKind::Steps: return steps_.running && steps_.running();
    case TableKind::DataLog: return false;
    }
    return false;
}

TableFileHeader FileActions::header() const
{
    return {call(texts_.ipText), call(texts_.location), call(texts_.description)};
}

QByteArray FileActions::tableBytes(TableKind kind) const
{
    switch (kind) {
    case TableKind::Waveform: return WriteWaveformFile(header(), waveform_.tables());
    case TableKind::Steps: return WriteStepFile(header(), steps_.table());
    case TableKind::DataLog: {
        // The log of the view shown, with that view's interval.
        const DataLogger& logger = dataLog_->logger();
        const LogView view = logger.view();
        const DataLogData& data = logger.data();
        return WriteLogFile(header(), data.log(view), data.interval(view));
    }
    }
    return QByteArray();
}

QCoro::Task<void> FileActions::SaveTableFile(int tab)
{
    if (!canSave(tab))
        co_return;
    const TableKind kind = *TableKindOfTab(tab);
    QPointer<FileActions> self(this);
    const QString chosen = co_await Prompter::current().saveFileName(
        window_, ProposedTableFileName(kind, clock_()), TableFileFilter());
    if (!self || chosen.isEmpty())
        co_return;
    const QString path = ForceCsvExtension(chosen);
    if (QFileInfo::exists(path)) {
        const Prompter::Answer answer = co_await Prompter::current().question(window_, OverwriteQuestion(path));
        if (!self || answer != Prompter::Answer::Yes || !canSave(tab))
            co_return;
    }
    QString reason;
    bool ok = false;
    {
        BusyCursor busy;
        ok = SaveFileAtomically(path, tableBytes(kind), &reason);
    }
    if (!ok) {
        co_await Prompter::current().notice(window_, SaveFailedMessage(path, reason));
        co_return;
    }
    emit saved(path);
}

QCoro::Task<void> FileActions::OpenTableFile(int tab)
{
    if (!canOpen(tab))
        co_return;
    const TableKind kind = *TableKindOfTab(tab);
    QPointer<FileActions> self(this);
    const QString path = co_await Prompter::current().openFileName(window_, TableFileFilter());
    if (!self || path.isEmpty())
        co_return;
    QString message;
    if (!canOpen(tab)) {
        // The program was started while the dialog was up.
        message = canSave(tab) ? TableBusyMessage(kind) : QString();
    } else {
        QString reason;
        const std::optional<QByteArray> bytes = ReadTableFileBytes(path, &reason);
        message = bytes ? applyFile(kind, path, *bytes) : OpenFailedMessage(path, reason);
    }
    if (!message.isEmpty()) {
        co_await Prompter::current().notice(window_, message);
        co_return;
    }
    emit opened(tab, path);
}

void FileActions::applyTexts(const TableFileHeader& header)
{
    if (texts_.setLocation)
        texts_.setLocation(header.location);
    if (texts_.setDescription)
        texts_.setDescription(header.description);
}

QString FileActions::applyFile(TableKind kind, const QString& path, const QByteArray& bytes)
{
    // Everything is read and checked first; the tab changes only after that.
    TableFileDamage damage;
    const auto refused = [&] {
        return damage.found() ? DamagedTableMessage(kind, path, damage.line, damage.what) : WrongTableMessage(kind);
    };
    switch (kind) {
    case TableKind::Waveform: {
        const auto file = ReadWaveformFile(bytes, waveform_.tables(), &damage);
        if (!file)
            return refused();
        BusyCursor busy;
        applyTexts(file->header);
        waveform_.setTables(file->content);
        return QString();
    }
    case TableKind::Steps: {
        const auto file = ReadStepFile(bytes, &damage);
        if (!file)
            return refused();
        BusyCursor busy;
        applyTexts(file->header);
        steps_.setTable(file->content);
        return QString();
    }
    case TableKind::DataLog: {
        const auto file = ReadLogFile(bytes, &damage);
        if (!file)
            return refused();
        BusyCursor busy;
        DataLogger& logger = dataLog_->logger();
        DataLogData& data = logger.data();
        data.LoadedLog = file->content.log;
        data.LoadedInterval = file->content.interval;
        data.LoadedLogDescription = file->header.description;
        if (texts_.setLocation)
            texts_.setLocation(file->header.location);
        // The "Log" view first, so the description box belongs to it.
        logger.showLoadedLog();
        if (texts_.setDescription) {
            texts_.setDescription(file->header.description);
            // The box may have cut the text: the log keeps what it shows.
            if (texts_.description)
                data.LoadedLogDescription = texts_.description();
        }
        return QString();
    }
    }
    return QString();
}

void FileActions::attachToolbar(QToolBar* toolbar, std::function<int()> currentTab)
{
    toolbar_ = toolbar;
    currentTab_ = std::move(currentTab);
    if (QAction* save = Toolbar2Button(toolbar, 1))
        connect(save, &QAction::triggered, this, [this] { Toolbar2_ButtonClick(1, currentTab_ ? currentTab_() : -1); });
    if (QAction* open = Toolbar2Button(toolbar, 2))
        connect(open, &QAction::triggered, this, [this] { Toolbar2_ButtonClick(2, currentTab_ ? currentTab_() : -1); });
    print_->attachToolbar(toolbar, currentTab_);
    refreshButtons();
}

void FileActions::refreshButtons()
{
    if (!toolbar_ || !currentTab_)
        return;
    const int tab = currentTab_();
    if (QAction* save = Toolbar2Button(toolbar_, 1))
        save->setEnabled(canSave(tab));
    if (QAction* open = Toolbar2Button(toolbar_, 2))
        open->setEnabled(canOpen(tab));
    print_->refreshButton();
}

void FileActions::Toolbar2_ButtonClick(int index, int tab)
{
    if (index == 6)
        print_->PrintTable(tab);
    if (index != 1 && index != 2)
        return;
    QCoro::Task<void> task = index == 1 ? SaveTableFile(tab) : OpenTableFile(tab);
    if (launch_)
        launch_(std::move(task));
}
