#include "ui/print_preview.h"

#include "ui/prompter.h"
#include "common/atomic_save.h"
#include "paint/print_page.h"

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QPdfWriter>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>
#include <QToolBar>

namespace {

PrintPreviewHook& hook()
{
    static PrintPreviewHook h;
    return h;
}

QString pdfName(QString path)
{
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        path += QLatin1String(".pdf");
    return path;
}

// The printer lives as long as the dialog and its preview widget: a base
// constructed before the dialog and destroyed after it. It is set up
// before the dialog sees it, so the dialog's orientation buttons start on
// the page the printout starts on.
struct PrinterHolder {
    explicit PrinterHolder(const QString& proposedPdf)
    {
        if (QPrinterInfo::availablePrinterNames().isEmpty()) {
            // No printer installed: printing writes a PDF file.
            heldPrinter.setOutputFormat(QPrinter::PdfFormat);
            const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
            heldPrinter.setOutputFileName(
                QDir(folder.isEmpty() ? QDir::homePath() : folder).filePath(pdfName(proposedPdf)));
        }
        SetUpPrintPage(heldPrinter);
    }
    QPrinter heldPrinter{QPrinter::HighResolution};
};

class PreviewDialog : private PrinterHolder, public QPrintPreviewDialog {
public:
    PreviewDialog(QWidget* parent, const QString& proposedPdf)
        : PrinterHolder(proposedPdf)
        , QPrintPreviewDialog(&heldPrinter, parent)
    {
    }
    QPrinter& device() { return heldPrinter; }
};

} // namespace

QCoro::Task<void> SavePrintoutPdf(QPointer<QWidget> owner, PrintJob job, QPageLayout layout)
{
    const QString chosen = co_await Prompter::current().saveFileName(owner, job.proposedPdf,
                                                                     QStringLiteral("PDF files (*.pdf)"));
    if (!owner || chosen.isEmpty())
        co_return;
    const QString path = pdfName(chosen);
    if (QFileInfo::exists(path)) {
        const Prompter::Answer answer = co_await Prompter::current().question(
            owner, QStringLiteral("File '") + QFileInfo(path).fileName() + QStringLiteral("' already exist. Overwrte it ?"));
        if (!owner || answer != Prompter::Answer::Yes)
            co_return;
    }
    QString reason;
    if (!RenderPdf(job, path, &reason, layout))
        co_await Prompter::current().notice(owner, QStringLiteral("The file '") + QDir::toNativeSeparators(path)
                                                       + QStringLiteral("' could not be written: ") + reason);
}

void SetPrintPreviewHook(PrintPreviewHook h)
{
    hook() = std::move(h);
}

void OpenPrintPreview(QWidget* parent, PrintJob job)
{
    if (!job.render)
        return;
    if (hook()) {
        hook()(parent, job);
        return;
    }
    auto* dialog = new PreviewDialog(parent, job.proposedPdf);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("PrintPreview"));
    if (!job.title.isEmpty())
        dialog->setWindowTitle(job.title);
    dialog->device().setDocName(job.title);
    QObject::connect(dialog, &QPrintPreviewDialog::paintRequested, dialog,
                     [render = job.render](QPrinter* p) {
                         if (render && p)
                             render(*p);
                     });
    if (QToolBar* bar = dialog->findChild<QToolBar*>()) {
        bar->addSeparator();
        QAction* save = bar->addAction(QStringLiteral("Save PDF"));
        save->setObjectName(QStringLiteral("SavePdf"));
        save->setToolTip(QStringLiteral("Save the printout as a PDF file"));
        QObject::connect(save, &QAction::triggered, dialog,
                         [dialog, job] {
                             // The page the preview shows: the orientation the operator chose there.
                             SavePrintoutPdf(QPointer<QWidget>(dialog), job, dialog->device().pageLayout());
                         });
    }
    dialog->open();
}

bool RenderPdf(const PrintJob& job, const QString& path, QString* reason, const QPageLayout& layout)
{
    // Drawn into memory first: the PDF writer ignores a device that fails,
    // so the file is written whole, or not at all, by one checked save.
    QByteArray bytes;
    bool ok = false;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setTitle(job.title);
        writer.setCreator(QStringLiteral("KRN Control"));
        writer.setPageLayout(layout.isValid() ? layout : PrintPageLayout());
        ok = job.render && job.render(writer);
    }
    if (!ok) {
        if (reason)
            *reason = QStringLiteral("the printout could not be drawn");
        return false;
    }
    QString why;
    if (!SaveFileAtomically(path, bytes, &why)) {
        if (reason)
            *reason = why;
        return false;
    }
    return true;
}
