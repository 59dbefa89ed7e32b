#pragma once
#include <QSize>

// The thumbnail-size set-up (PBT): the two sliders in whole millimetres and
// the "Scale 4:3" rule.
enum class SliderMoved { Width, Height };

// The slider values after one of them moved to `value`. With 4:3 the other
// follows (height = width x 3 / 4, width = height x 4 / 3); when it would
// pass its slider's maximum it stops there and the moved one is set back to
// match. Without 4:3 only the moved slider changes. Values stay within
// 1 .. maximum.
QSize ThumbnailSliders(QSize now, SliderMoved moved, int value, QSize maximum, bool scale43);
