#pragma once
#include "ui/clickable_surface.h"
#include "common/lcd_glyphs.h"
#include "single/session/readout.h"

#include <QFrame>
#include <QPixmap>
#include <QWidget>
#include <array>

class QLabel;

// The drawing surface "PD": maps the 34 x 50 user coordinates of the glyphs
// onto its pixels, keeping the aspect ratio (centred), and draws the three
// readout rows in black on the transparent surface. Strokes outside the user
// area (the fifth glyph of a row) are clipped.
class LcdSurface : public QWidget {
    Q_OBJECT
public:
    explicit LcdSurface(QWidget* parent = nullptr);

    // Sets the three row texts (as ReadoutRowTexts gives them) and repaints.
    void SetRows(const std::array<QString, 3>& rows);
    // Empties the surface.
    void Clear();
    const std::array<QString, 3>& Rows() const { return rows_; }
    const QList<GlyphStroke>& Strokes() const { return strokes_; }

    // Pixels per user unit, and a user point in widget pixels.
    double Scale() const;
    QPointF UserToPixel(QPointF user) const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    // Pixels of row `index` (its glyphs and decimal points).
    QRect rowRect(int index) const;
    // The unlit segments, drawn once per size into a picture.
    const QPixmap& ghosts();

    std::array<QString, 3> rows_;
    QList<GlyphStroke> strokes_;
    QPixmap ghosts_;
};

// The activity light "P_Light": the place of the small round lamp, which the
// LCD panel draws; a click emits clicked(). It paints nothing itself and is
// never shown or hidden by a poll (a blink repaints only the lamp, inside
// the panel). Its "lit" property tells whether the lamp is lit.
class ActivityLight : public ClickableSurface {
    Q_OBJECT
    Q_PROPERTY(bool lit READ lit)
public:
    explicit ActivityLight(QWidget* parent = nullptr);
    bool lit() const { return lit_; }
    void setLit(bool lit) { lit_ = lit; }

protected:
    void paintEvent(QPaintEvent*) override {}

private:
    bool lit_ = false;
};

// The LCD panel "LCD": a bezel around a greenish glass with the digit surface
// "PD", the units V, A and W beside the rows, the mode labels "LcdMd(0)"
// ("V - const") and "LcdMd(1)" ("I - const") and the activity light "P_Light".
// Hidden until the first valid reading. Everything scales with the panel.
class LcdPanel : public QFrame {
    Q_OBJECT
public:
    explicit LcdPanel(QWidget* parent = nullptr);

    // Draws the three rows from the readout texts.
    void DrawReadout(const ReadoutState& state);
    // Carries out what a poll tick asks of the screen (ReadoutState's result):
    // redraw, the mode label, blinking or hiding the light, showing or hiding
    // the panel.
    void ApplyReadoutAction(const ReadoutAction& action, const ReadoutState& state);
    // Shows LcdMd(index) (0 "V - const", 1 "I - const") and hides the other.
    void ShowMode(int index);
    // The activity light is lit (it blinks with the polls).
    bool lightLit() const { return lit_; }
    void setLightLit(bool lit);

    LcdSurface* PD() const { return pd_; }
    QLabel* LcdMd(int index) const { return modes_[index]; }
    ActivityLight* P_Light() const { return light_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

signals:
    // The activity light was clicked (the console shows the log's "Now" view).
    void lightClicked();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

    void changeEvent(QEvent*) override;

private:
    void relayout();
    QRectF bodyRect() const;
    QRectF glassRect() const;
    // Bezel, glass, units and the light's socket: drawn once per size into a
    // picture, since the translucent digit surface repaints what lies under it.
    // The picture covers the whole widget (the window's colour around the
    // bezel), so the panel is opaque and a blink repaints nothing behind it.
    void paintBody(QPainter& p);
    void paintLamp(QPainter& p) const;
    QRect lampRect() const;
    QPixmap body_;
    QPixmap litLamp_;
    bool lit_ = false;
    // The reading the rows were last drawn from: an unchanged one redraws nothing.
    struct DrawnReading {
        bool polled = false, lost = false, hasPower = false;
        double volts = 0, amps = 0, power = 0;
        bool operator==(const DrawnReading&) const = default;
    };
    DrawnReading drawnFrom_;

    LcdSurface* pd_ = nullptr;
    QLabel* modes_[2] = {};
    ActivityLight* light_ = nullptr;
};
