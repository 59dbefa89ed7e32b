#include "history/model/chart_files.h"

#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QSvgGenerator>

namespace {

bool fail(QString* reason, const QString& text)
{
    if (reason)
        *reason = text;
    return false;
}

} // namespace

bool WriteChartPng(const ChartContent& content, QSize size, const QString& path, QString* reason)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        PaintHistoryChart(painter, QRectF(QPointF(0, 0), QSizeF(size)), content);
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(reason, file.errorString());
    if (!image.save(&file, "PNG")) {
        file.cancelWriting();
        return fail(reason, QStringLiteral("cannot encode the image"));
    }
    return file.commit() || fail(reason, file.errorString());
}

bool WriteChartSvg(const ChartContent& content, QSize size, const QString& path, QString* reason)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(reason, file.errorString());
    QSvgGenerator svg;
    svg.setOutputDevice(&file);
    // At 96 dots an inch a pixel of the chart is a CSS pixel of the file.
    svg.setResolution(96);
    svg.setSize(size);
    svg.setViewBox(QRect(QPoint(0, 0), size));
    svg.setTitle(QStringLiteral("History"));
    {
        QPainter painter;
        if (!painter.begin(&svg)) {
            file.cancelWriting();
            return fail(reason, QStringLiteral("cannot start the drawing"));
        }
        PaintHistoryChart(painter, QRectF(QPointF(0, 0), QSizeF(size)), content);
    }
    return file.commit() || fail(reason, file.errorString());
}
