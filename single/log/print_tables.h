#pragma once
#include "single/log/table_files.h"

#include <QDateTime>
#include <QSizeF>
#include <QString>
#include <functional>

class QPagedPaintDevice;
class QPainter;
class PrintPage;

// The printouts of the waveform tables (tab 0) and the step table (tab 2),
// on landscape pages in millimetres.

// What the step printout shows in the Output column: "On" for the on
// marker, "Off" for the off marker (or any other text), nothing for a row
// that is not a step.
QString StepOutputText(const QString& marker);

// PrintStepTable: "Description:" and the description, "Location: ", the
// cycle count, FGridE as a ruled table (captions size 12, cells size 14; rows
// that do not fit go on to further pages) and "Print Time: " in size 8.
bool PrintStepTable(PrintPage& page, const TableFileHeader& header, const StepTableContent& steps,
                    const QDateTime& now);
bool PrintStepTable(QPagedPaintDevice& device, const TableFileHeader& header, const StepTableContent& steps,
                    const QDateTime& now);

// The waveform as the preview draws it. `draw` paints the preview onto a
// picture of `size` pixels at the painter's origin; null when there is no
// preview (the console is not connected).
struct WaveformPrintContent {
    WaveformFileTables tables;
    int period = 0;   // WavePeriod, seconds
    float uvl = 0;    // UpperVoltageLimit, the preview's height
    std::function<void(QPainter& painter, const QSizeF& size)> draw;
};

// The preview is printed only with a period and a voltage scale; otherwise
// the page keeps its heading and tables and has no curve.
bool WaveformPreviewPrintable(const WaveformPrintContent& content);

// PrintWaveTable: the heading block at x 8, the two tables under the lines
// at (8, 36) and (120, 36), the pair and period, the preview and "Print Time: ".
bool PrintWaveTable(PrintPage& page, const TableFileHeader& header, const WaveformPrintContent& content,
                    const QDateTime& now);
bool PrintWaveTable(QPagedPaintDevice& device, const TableFileHeader& header, const WaveformPrintContent& content,
                    const QDateTime& now);
