#include "single/waveform/waveform_preview.h"

#include "common/number_format.h"

#include <algorithm>
#include <cmath>

std::optional<PreviewScale> ScalePreview(int period, float uvl, bool sequenceChosen)
{
    if (!sequenceChosen || period == 0)
        return std::nullopt;
    PreviewScale s;
    const int left = -RoundHalfEven(period / 8.0);
    s.left = left == 0 ? -1 : left;
    const int right = period + RoundHalfEven(period / 10.0);
    s.right = right == period ? period + 1 : right;
    const int top = RoundHalfEven(double(uvl) + double(uvl) / 6.0);
    const int bottom = -RoundHalfEven(double(uvl) / 5.0);
    s.bottom = bottom;
    s.top = top > bottom ? top : bottom + 1;
    return s;
}

PreviewMapping::PreviewMapping(const PreviewScale& scale, const QSizeF& size)
    : scale_(scale),
      sx_(size.width() / std::max(1e-9, scale.right - scale.left)),
      sy_(size.height() / std::max(1e-9, scale.top - scale.bottom))
{
}

QPointF PreviewMapping::toPixel(double x, double y) const
{
    return {(x - scale_.left) * sx_, (scale_.top - y) * sy_};
}

QPointF PreviewMapping::toUser(const QPointF& pixel) const
{
    return {scale_.left + pixel.x() / sx_, scale_.top - pixel.y() / sy_};
}

int PickPoint(const WaveformModel& model, double x, double y)
{
    int best = 0;
    double bestDistance = HUGE_VAL;
    for (int k = 0; k < 5; ++k) {
        const double d = std::fabs(x - model.points[k].time);
        if (d <= bestDistance) {
            bestDistance = d;
            best = k;
        }
    }
    // Points on top of each other in time (a transit of 0): the nearer in volts.
    int chosen = best;
    double voltDistance = HUGE_VAL;
    for (int k = 0; k < 5; ++k) {
        if (model.points[k].time != model.points[best].time)
            continue;
        const double d = std::fabs(y - model.points[k].volts);
        if (d <= voltDistance) {
            voltDistance = d;
            chosen = k;
        }
    }
    return chosen;
}

bool InPlotBounds(const WaveformModel& model, float uvl, double x, double y)
{
    return x >= -0.5 && x <= model.period + 0.5 && y >= -0.5 && y <= uvl + 0.5;
}

bool DropAllowed(const WaveformModel& m, int point, int x)
{
    switch (point) {
    case 0:
        return true;
    case 1:
        return x <= m.dwellSecond && x <= TransitCellMaximum;
    case 2:
        return x >= 1 && x <= m.period - 1 && x <= PresetCellMaximum;
    case 3:
        return x >= m.dwellSecond && x <= m.period && x <= m.dwellSecond + TransitCellMaximum;
    case 4:
        return x >= m.dwellSecond + 1;
    default:
        return false;
    }
}

QString PointLabel(const WaveformModel& m, int point)
{
    switch (point) {
    case 1:
        return m.first + QLatin1Char('-') + m.second;
    case 2:
        return m.second;
    case 3:
        return m.second + QLatin1Char('-') + m.first;
    default:
        return m.first;
    }
}

QString PreviewReadout(const QString& label, double x, double y)
{
    return label + QStringLiteral(" (") + QString::number(RoundHalfEven(x)) + QLatin1Char(',') +
           QString::number(RoundHalfEven(y)) + QLatin1Char(')');
}

namespace {

int presetOfLetter(const WaveformTables& tables, const QString& letter)
{
    for (int i = 0; i < 3; ++i)
        if (!letter.isEmpty() && tables.presets[PresetLetterCell(i)] == letter)
            return i;
    return -1;
}

} // namespace

QList<CellWrite> ApplyDrop(const WaveformTables& tables, const WaveformModel& m, int point, int x, int y,
                           float ratedV)
{
    const int first = presetOfLetter(tables, m.first);
    const int second = presetOfLetter(tables, m.second);
    const int out = TransitIndex(tables, m.first, m.second);
    const int back = TransitIndex(tables, m.second, m.first);
    QList<CellWrite> writes;
    auto volts = [&](int preset, int value) {
        if (preset < 0)
            return;
        const float maximum = CellMaximum(PresetGrid, 1, ratedV);
        writes.append({PresetGrid, PresetVoltageCell(preset), ShortestText(std::clamp(float(value), 0.0f, maximum))});
    };
    auto dwell = [&](int preset, int value) {
        if (preset < 0)
            return;
        writes.append({PresetGrid, PresetDwellCell(preset),
                       QString::number(std::clamp(value, 0, int(PresetCellMaximum)))});
    };
    auto transit = [&](int k, int value) {
        if (k < 0)
            return;
        writes.append({TransitGrid, TransitTimeCell(k), QString::number(std::clamp(value, 0, int(TransitCellMaximum)))});
    };
    switch (point) {
    case 0:
        volts(first, y);
        break;
    case 1:
        transit(out, x);
        volts(second, y);
        break;
    case 2:
        transit(back, m.transitBack + m.dwellSecond - x);
        dwell(first, m.period - x);
        dwell(second, x);
        volts(second, y);
        break;
    case 3:
        transit(back, x - m.dwellSecond);
        volts(first, y);
        break;
    case 4:
        dwell(first, x - m.dwellSecond);
        volts(first, y);
        break;
    default:
        break;
    }
    return writes;
}

void PreviewEditor::mouseMove(const WaveformModel& model, float uvl, double x, double y)
{
    const bool inside = InPlotBounds(model, uvl, x, y);
    if (!armed_) {
        point_ = PickPoint(model, x, y);
        dropOk_ = inside;
    } else {
        dropOk_ = inside && DropAllowed(model, point_, RoundHalfEven(x));
    }
    readoutShown_ = inside;
    if (inside) {
        readout_ = PreviewReadout(armed_ ? PointLabel(model, point_) : QString(), x, y);
        readoutAt_ = {x, y};
    }
}

QList<CellWrite> PreviewEditor::mouseUp(bool leftButton, const WaveformTables& tables, const WaveformModel& model,
                                        float ratedV, double x, double y)
{
    if (!leftButton) {
        armed_ = false;
        return {};
    }
    if (!armed_) {
        armed_ = true;
        return {};
    }
    if (!dropOk_)
        return {};
    armed_ = false;
    return ApplyDrop(tables, model, point_, RoundHalfEven(x), RoundHalfEven(y), ratedV);
}
