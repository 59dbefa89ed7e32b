#pragma once
#include "single/session/waveform_model.h"

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <optional>

// The preview's user scale: seconds across, volts upwards.
struct PreviewScale {
    double left = 0;
    double right = 1;
    double top = 1;
    double bottom = 0;
};

// ScalePreview: nothing while no pair is chosen or the period is 0 (the
// scale stays as it was). Otherwise left = -(period / 8) rounded, at least
// 1 to the left; right = period + period / 10 rounded, at least period + 1;
// top = uvl + uvl / 6 rounded; bottom = -(uvl / 5) rounded. A top that
// rounds onto the bottom (a UVL below about 0.43 V) is kept one volt above
// it, so the scale always has a height.
std::optional<PreviewScale> ScalePreview(int period, float uvl, bool sequenceChosen);

// Maps user units onto a picture of `size` pixels and back.
class PreviewMapping {
public:
    PreviewMapping(const PreviewScale& scale, const QSizeF& size);
    QPointF toPixel(double x, double y) const;
    QPointF toPixel(const WavePoint& p) const { return toPixel(p.time, p.volts); }
    QPointF toUser(const QPointF& pixel) const;
    // Pixels per user unit, across and upwards.
    double pixelsPerSecond() const { return sx_; }
    double pixelsPerVolt() const { return sy_; }
    const PreviewScale& scale() const { return scale_; }

private:
    PreviewScale scale_;
    double sx_;
    double sy_;
};

// The point nearest the pointer in time, P0..P4, a later point winning a
// tie; among points at the same time the one nearest in volts.
int PickPoint(const WaveformModel& model, double x, double y);

// The pointer lies within the plot: x in -0.5 .. period + 0.5, y in
// -0.5 .. uvl + 0.5.
bool InPlotBounds(const WaveformModel& model, float uvl, double x, double y);

// Whether whole second `x` is a place to drop point `point`.
bool DropAllowed(const WaveformModel& model, int point, int x);

// The label of a point in the readout: the preset letter for P0, P2, P4,
// the pair name for P1 ("A-B") and P3 ("B-A").
QString PointLabel(const WaveformModel& model, int point);

// The readout beside the pointer: label + " (" + x + "," + y + ")", x and y
// rounded to whole units.
QString PreviewReadout(const QString& label, double x, double y);

// The drop of point `point` at whole units (x, y): the model values it
// changes, written back to only their cells (voltages clamped as a voltage
// cell is, dwell times to 0..600, transit times to 0..20).
QList<CellWrite> ApplyDrop(const WaveformTables& tables, const WaveformModel& model, int point, int x, int y,
                           float ratedV);

// The preview's mouse editing: idle, armed (a point picked), dropped.
class PreviewEditor {
public:
    // The pointer moved over the preview to (x, y), in user units.
    void mouseMove(const WaveformModel& model, float uvl, double x, double y);
    // A button released over the preview at (x, y); returns the cells to rewrite when a point was
    // dropped (then RecomputeWaveform must run), else nothing.
    QList<CellWrite> mouseUp(bool leftButton, const WaveformTables& tables, const WaveformModel& model, float ratedV,
                             double x, double y);
    void disarm() { armed_ = false; }
    // The pointer left the picture: no readout.
    void leave() { readoutShown_ = false; }

    bool armed() const { return armed_; }
    bool dropOk() const { return dropOk_; }
    int point() const { return point_; }
    // The readout to print beside the pointer, at readoutAt() in user units.
    bool readoutShown() const { return readoutShown_; }
    const QString& readout() const { return readout_; }
    QPointF readoutAt() const { return readoutAt_; }

private:
    bool armed_ = false;
    bool dropOk_ = false;
    int point_ = 0;
    bool readoutShown_ = false;
    QString readout_;
    QPointF readoutAt_;
};
