#pragma once
#include <QRect>
#include <QSize>

class QMdiSubWindow;
class QWidget;

// Where windows open: inside what the operator can see, at any screen size
// and scale.

// `wanted` held to the free area of the screen `widget` is on (its primary
// screen while it has none); never below 200 x 150.
QSize SizeForScreen(const QWidget* widget, QSize wanted);

// The geometry of a sub-window of `wanted` size in an area of `room`: at
// the area's top-left, its size held to the room.
QRect SubWindowGeometry(QSize room, QSize wanted);
// Places a sub-window so: inside its MDI area's visible part, whatever
// other windows are open.
void PlaceInArea(QMdiSubWindow* window, QSize wanted);

// The geometry of a window of `wanted` size over `owner` (a frame, in
// screen coordinates): centred on it and held inside it.
QRect WindowOverOwner(QRect owner, QSize wanted);
// Places a top-level window so over `owner`'s frame.
void PlaceOverOwner(QWidget* window, const QWidget* owner, QSize wanted);
