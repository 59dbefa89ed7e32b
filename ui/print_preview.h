#pragma once
#include <QPageLayout>
#include <QPointer>
#include <QString>
#include <functional>

#include <QCoro/QCoroTask>

class QPagedPaintDevice;
class QWidget;

// A printout: renders its pages onto a paged device (a printer or a PDF
// writer) whose page set-up is already made, laid out for that page's own
// size and orientation; false when the device failed, which ends the
// printout where it was.
struct PrintJob {
    QString title;        // the preview's caption
    QString proposedPdf;  // the file name proposed by "Save PDF"
    std::function<bool(QPagedPaintDevice&)> render;
};

// Shows the job in a print preview opened without a nested loop (open(), not
// exec()), so the console goes on polling while it is up. The preview prints
// to any printer through the print dialog and writes a PDF with its "Save
// PDF" button; with no printer installed the printer is a PDF file, so the
// preview still works. The page starts as landscape A4 with 5 mm margins.
void OpenPrintPreview(QWidget* parent, PrintJob job);

// Replaces the preview for every job (tests and tools render straight to a
// file); an empty hook restores the preview.
using PrintPreviewHook = std::function<void(QWidget* parent, const PrintJob& job)>;
void SetPrintPreviewHook(PrintPreviewHook hook);

// Renders the job into a PDF file on the page `layout` (landscape A4 by
// default), written atomically (the old file stays until the new one is
// complete); false and the reason on failure.
bool RenderPdf(const PrintJob& job, const QString& path, QString* reason = nullptr,
               const QPageLayout& layout = QPageLayout());

// The preview's "Save PDF": asks for the file through the Prompter (and
// before overwriting one), writes it with RenderPdf on the preview's page
// and tells the operator when that failed. Ends quietly when `owner` goes
// while a prompt is up.
QCoro::Task<void> SavePrintoutPdf(QPointer<QWidget> owner, PrintJob job, QPageLayout layout = QPageLayout());
