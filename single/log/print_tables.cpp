#include "single/log/print_tables.h"

#include "paint/print_page.h"

#include <QPainter>
#include <algorithm>
#include <vector>

namespace {

// One row of a ruled table: its cells, each centred in its column.
void ruledRow(PrintPage& page, double left, double top, const std::vector<double>& widths, double height,
              const QStringList& cells)
{
    double x = left;
    for (std::size_t c = 0; c < widths.size(); ++c) {
        page.frame(QRectF(x, top, widths[c], height), Qt::black, 0.2);
        // A cell's text stays inside its cell.
        if (qsizetype(c) < cells.size())
            page.text(x + widths[c] / 2, top + height / 2, page.elided(cells[qsizetype(c)], widths[c] - 1),
                      TextAnchor::MiddleCentre);
        x += widths[c];
    }
}

// The heading of both table printouts: "Description:" at (x, 13) with the
// description beside it in size 14 at y 10, "Location: " at (x, 24) up to
// `locationEnd`; each text cut to its room on the page.
void tableHeading(PrintPage& page, double x, const TableFileHeader& header, double locationEnd)
{
    page.setFont(10);
    const QString label = QStringLiteral("Description:");
    page.text(x, 13, label);
    const double descriptionX = x + page.textWidth(label) + 2;
    page.text(x, 24, page.elided(QStringLiteral("Location: ") + header.location, locationEnd - x));
    page.setFont(14);
    page.text(descriptionX, 10, page.elided(header.description, page.width() - descriptionX));
}

QString printTime(const QDateTime& now)
{
    return QStringLiteral("Print Time: ") + PrintStampText(now);
}

} // namespace

QString StepOutputText(const QString& marker)
{
    if (marker.isEmpty())
        return QString();
    return marker == StepFileOnMarker || marker == QLatin1String("On") ? QStringLiteral("On") : QStringLiteral("Off");
}

bool PrintStepTable(PrintPage& page, const TableFileHeader& header, const StepTableContent& steps, const QDateTime& now)
{
    constexpr double left = 10, tableTop = 36, captionHeight = 8, rowHeight = 7;
    // FGridE's column widths at load (800, 1200, 1200, 1000, 1000, 1000 twips), enlarged for paper.
    const std::vector<double> widths{22.6, 33.9, 33.9, 28.2, 28.2, 28.2};
    const QStringList captions{QStringLiteral("Step"),   QStringLiteral("Voltage"), QStringLiteral("Current"),
                               QStringLiteral("Minute"), QStringLiteral("Second"),  QStringLiteral("Output")};
    // The cycle count keeps its distance from the right edge (x 240 on
    // landscape A4).
    const double cycleX = page.width() - 47;
    tableHeading(page, left, header, cycleX - 3);
    page.setFont(10);
    page.text(cycleX, 24, page.elided(QStringLiteral("Running Cycle : ") + steps.cycle, page.width() - cycleX));

    const double bottom = page.height() - 10; // room for the print time
    double top = tableTop;
    const auto captionRow = [&] {
        page.setFont(12, true);
        ruledRow(page, left, top, widths, captionHeight, captions);
        top += captionHeight;
    };
    captionRow();
    for (const StepFileRow& row : steps.rows) {
        if (top + rowHeight > bottom) {
            if (!page.newPage())
                return false;
            top = 20;
            captionRow();
        }
        QStringList cells;
        for (int c = 0; c < 5; ++c)
            cells << row[std::size_t(c)];
        cells << StepOutputText(row[5]);
        page.setFont(14);
        ruledRow(page, left, top, widths, rowHeight, cells);
        top += rowHeight;
    }
    page.setFont(8);
    page.text(left, top + 4, printTime(now));
    return !page.failed();
}

bool PrintStepTable(QPagedPaintDevice& device, const TableFileHeader& header, const StepTableContent& steps,
                    const QDateTime& now)
{
    return PrintDocument(device, [&](PrintPage& page) { return PrintStepTable(page, header, steps, now); });
}

bool WaveformPreviewPrintable(const WaveformPrintContent& c)
{
    return c.draw && c.period > 0 && c.uvl > 0;
}

bool PrintWaveTable(PrintPage& page, const TableFileHeader& header, const WaveformPrintContent& c, const QDateTime& now)
{
    constexpr double left = 8, transitLeft = 120, tablesTop = 42, rowHeight = 7;
    tableHeading(page, left, header, page.width());

    // The two tables as their grids show them.
    page.setFont(10, true);
    page.text(left, 36, QStringLiteral("Setting Func. A,B,C"));
    page.text(transitLeft, 36, QStringLiteral("Setting Transit Time"));
    page.setFont(10);
    const WaveformFileTables& t = c.tables;
    const std::vector<double> presetWidths(4, 24.0);
    ruledRow(page, left, tablesTop, presetWidths, rowHeight,
             {QString(), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    ruledRow(page, left, tablesTop + rowHeight, presetWidths, rowHeight,
             {t.voltageRow[0], t.voltageRow[1], t.voltageRow[2], t.voltageRow[3]});
    ruledRow(page, left, tablesTop + 2 * rowHeight, presetWidths, rowHeight,
             {t.timeRow[0], t.timeRow[1], t.timeRow[2], t.timeRow[3]});
    // Narrower columns where the page is (a portrait page).
    const std::vector<double> transitWidths(6, std::clamp((page.width() - left - transitLeft) / 6, 10.0, 22.0));
    QStringList names, times;
    for (std::size_t k = 0; k < 6; ++k) {
        names << t.transitNames[k];
        times << t.transitTimes[k];
    }
    ruledRow(page, transitLeft, tablesTop, transitWidths, rowHeight, names);
    ruledRow(page, transitLeft, tablesTop + rowHeight, transitWidths, rowHeight, times);

    page.text(left, 68,
              page.elided(QStringLiteral("Run: ") + t.run + QStringLiteral("    Period: ") + QString::number(c.period)
                              + QLatin1Char('S'),
                          page.width() - left));

    // The preview, drawn at screen size in pixels of 1/96 inch so its lines
    // and labels keep their proportions on paper.
    const QRectF area(QPointF(left, 76), QPointF(page.width() - left, page.height() - 16));
    if (WaveformPreviewPrintable(c) && area.width() > 0 && area.height() > 0) {
        QPainter& p = page.painter();
        p.save();
        constexpr double screenPxPerMm = 96.0 / 25.4;
        const double scale = page.px(1) / screenPxPerMm;
        p.translate(page.at(area.left(), area.top()));
        p.scale(scale, scale);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(13);
        font.setStyleStrategy(QFont::PreferNoShaping);
        p.setFont(font);
        p.setClipRect(QRectF(QPointF(0, 0), area.size() * screenPxPerMm));
        c.draw(p, area.size() * screenPxPerMm);
        p.restore();
        page.frame(area, Qt::black, 0.2);
    }
    page.setFont(8);
    page.text(left, page.height() - 10, printTime(now));
    return !page.failed();
}

bool PrintWaveTable(QPagedPaintDevice& device, const TableFileHeader& header, const WaveformPrintContent& content,
                    const QDateTime& now)
{
    return PrintDocument(device, [&](PrintPage& page) { return PrintWaveTable(page, header, content, now); });
}
