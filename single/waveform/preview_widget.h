#pragma once
#include "single/waveform/waveform_drawing.h"

#include <QWidget>

// The preview picture PSW: draws a PreviewPicture and reports the pointer
// in user units (seconds, volts) of the picture's current scale.
class PreviewWidget : public QWidget {
    Q_OBJECT
public:
    explicit PreviewWidget(QWidget* parent = nullptr);

    void setPicture(const PreviewPicture& picture);
    const PreviewPicture& picture() const { return picture_; }
    // Pixel position of a point in user units (for tests and tools); the
    // origin when the picture has no scale.
    QPoint pixelOf(double x, double y) const;

    QSize sizeHint() const override { return {640, 260}; }
    QSize minimumSizeHint() const override { return {240, 120}; }

signals:
    void pointerMoved(double x, double y);
    void pointerReleased(Qt::MouseButton button, double x, double y);
    void pointerLeft();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool toUser(const QPointF& pixel, double* x, double* y) const;

    PreviewPicture picture_;
    PreviewGridCache grid_;
};
