#pragma once
#include <QSize>
#include <QString>

#include "history/model/history_chart.h"

// The chart written to an image file at `size` pixels, atomically (the old
// file stays until the new one is complete); false and the reason on
// failure.
bool WriteChartPng(const ChartContent& content, QSize size, const QString& path, QString* reason = nullptr);
bool WriteChartSvg(const ChartContent& content, QSize size, const QString& path, QString* reason = nullptr);
