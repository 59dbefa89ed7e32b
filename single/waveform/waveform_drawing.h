#pragma once
#include "single/waveform/waveform_preview.h"

#include <QColor>
#include <QImage>
#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>
#include <QSize>

class QPainter;

// Colours of the preview picture (the fore colour, the system button-text
// colour and the background come from the widget's palette).
struct PreviewColours {
    QColor background = Qt::white;
    QColor fore = Qt::black;
    QColor buttonText = Qt::black;
    QColor grid = QColor(128, 128, 128);
    QColor firstLetter = QColor(64, 64, 64);
};

// What DrawPreview draws.
struct PreviewPicture {
    bool connected = false;
    std::optional<PreviewScale> scale; // none: the picture stays blank
    WaveformModel model;
    float uvl = 0;
    // The readout beside the pointer, if any (text and user position).
    QString readout;
    std::optional<QPointF> readoutAt;
};

// The time labels under the points: each time once, in plain decimal form
// followed by "S", at the first point with that time (a zero transit puts
// two points at one time).
struct TimeLabel {
    double time = 0;
    QString text;
    friend bool operator==(const TimeLabel&, const TimeLabel&) = default;
};
QList<TimeLabel> TimeLabels(const WaveformModel& model);

// The texts of the preview, each with the box it takes: time labels under
// the points, voltage labels left of the frame, the preset letters (bold)
// and the pair names beside the ramps. No two boxes overlap: a voltage
// label that repeats one already placed (a preset at 0 V or at the UVL) is
// left out, one that would cover a neighbour's moves off its line away from
// it (or is left out when there is no room); a time label that would cover
// an earlier one is left out; the letters and name of a preset go to the
// other side of its level when their own side is taken (a preset at 0 V
// has the time labels under it).
struct PreviewText {
    enum Role { Time, Level, FirstLetter, SecondLetter, PairName };
    Role role = Time;
    QRectF box;
    QString text;
};
QList<PreviewText> PreviewTexts(const PreviewMapping& map, const WaveformModel& model, float uvl, const QFont& font);

// The grid of one period, voltage range, scale and size, kept between
// redraws: a long period has hundreds of grid lines, and a redraw for the
// pointer's readout changes none of them. Owned by whoever redraws often.
struct PreviewGridCache {
    QImage lines; // the grid's pixels, transparent elsewhere
    QSize size;
    qreal ratio = 0;
    double period = -1;
    double uvl = -1;
    PreviewScale scale;
    QColor colour;
};

// DrawPreview onto a picture of `size` pixels: the grid in grey, the frame
// and axis arrows, the time and voltage labels, the markers around
// P0..P4, the waveform in width 2, the preset letters (bold) and the pair
// names beside the ramps. Only the background when not connected or not
// scaled.
// With a cache (the painter then draws onto a widget or image without a
// transform of its own beyond the device pixel ratio) the grid comes from it.
void DrawPreview(QPainter& painter, const QSize& size, const PreviewPicture& picture, const PreviewColours& colours,
                 PreviewGridCache* cache = nullptr);
