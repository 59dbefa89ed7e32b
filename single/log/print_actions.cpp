#include "single/log/print_actions.h"

#include "single/log/data_log_tab.h"
#include "single/log/file_actions.h"
#include "single/log/print_log.h"
#include "single/log/table_file_names.h"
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

QString proposedPdf(TableKind kind, const QDateTime& when)
{
    QString name = ProposedTableFileName(kind, when);
    name.chop(4); // ".csv"
    return name + QStringLiteral(".pdf");
}
} // namespace

PrintActions::PrintActions(QWidget* window, FileActions* files)
    : QObject(files)
    , window_(window)
    , files_(files)
    , clock_([] { return QDateTime::currentDateTime(); })
{
    setObjectName(QStringLiteral("PrintActions"));
    connect(files, &FileActions::opened, this, [this](int tab, const QString& path) {
        if (TableKindOfTab(tab) == TableKind::DataLog)
            loadedLogTime_ = QFileInfo(path).lastModified();
    });
}

void PrintActions::setWaveformPrint(std::function<WaveformPrintContent()> content)
{
    waveform_ = std::move(content);
    refreshButton();
}

void PrintActions::setClock(std::function<QDateTime()> clock)
{
    if (clock)
        clock_ = std::move(clock);
}

bool PrintActions::canPrint(int tab) const
{
    if (!files_)
        return false;
    const auto kind = TableKindOfTab(tab);
    if (!kind)
        return false;
    switch (*kind) {
    case TableKind::Waveform: return bool(waveform_) || bool(files_->waveformTable().tables);
    case TableKind::Steps: return bool(files_->stepTable().table);
    case TableKind::DataLog: return files_->dataLogTab() != nullptr;
    }
    return false;
}

PrintJob PrintActions::job(int tab) const
{
    PrintJob job;
    if (!canPrint(tab))
        return job;
    const TableKind kind = *TableKindOfTab(tab);
    const QDateTime now = clock_();
    const ConsoleTextAccess& texts = files_->consoleTexts();
    const TableFileHeader header{call(texts.ipText), call(texts.location), call(texts.description)};
    job.title = TableCaption(kind);
    job.proposedPdf = proposedPdf(kind, now);
    // Each printout is rendered from a copy, so the preview may be redrawn
    // (page set-up, printing) after the tab has changed or gone.
    switch (kind) {
    case TableKind::Waveform: {
        WaveformPrintContent content;
        if (waveform_)
            content = waveform_();
        else
            content.tables = files_->waveformTable().tables();
        job.render = [header, content, now](QPagedPaintDevice& d) { return PrintWaveTable(d, header, content, now); };
        break;
    }
    case TableKind::Steps: {
        const StepTableContent steps = files_->stepTable().table();
        job.render = [header, steps, now](QPagedPaintDevice& d) { return PrintStepTable(d, header, steps, now); };
        break;
    }
    case TableKind::DataLog: {
        const DataLogTab* tab3 = files_->dataLogTab();
        auto input = std::make_shared<LogPrintInput>();
        input->description = header.description;
        input->location = header.location;
        input->view = tab3->logger().view();
        input->data = tab3->logger().data();
        input->scales = tab3->scales();
        input->now = now;
        input->logTime = loadedLogTime_;
        job.render = [input](QPagedPaintDevice& d) { return PrintLogChart(d, *input); };
        break;
    }
    }
    return job;
}

void PrintActions::PrintTable(int tab)
{
    PrintJob j = job(tab);
    if (j.render)
        OpenPrintPreview(window_, std::move(j));
}

void PrintActions::attachToolbar(QToolBar* toolbar, std::function<int()> currentTab)
{
    toolbar_ = toolbar;
    currentTab_ = std::move(currentTab);
    if (QAction* print = Toolbar2Button(toolbar, 6))
        connect(print, &QAction::triggered, this, [this] { PrintTable(currentTab_ ? currentTab_() : -1); });
    refreshButton();
}

void PrintActions::refreshButton()
{
    if (!toolbar_ || !currentTab_)
        return;
    if (QAction* print = Toolbar2Button(toolbar_, 6))
        print->setEnabled(canPrint(currentTab_()));
}
