#pragma once
#include "single/waveform/waveform_preview.h"

#include <QColor>
#include <QList>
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

// DrawPreview onto a picture of `size` pixels: the grid in grey, the frame
// and axis arrows, the time and voltage labels, the markers around
// P0..P4, the waveform in width 2, the preset letters (bold) and the pair
// names beside the ramps. Only the background when not connected or not
// scaled.
void DrawPreview(QPainter& painter, const QSize& size, const PreviewPicture& picture, const PreviewColours& colours);
