#pragma once
#include <QLabel>

// A status-bar panel: one line that fits the width the bar gives it,
// ending in "..." when the text is longer (text() and the tooltip keep the
// whole text). A short text keeps its whole width; a long one asks for a
// fair share and gives way first, so one long panel cannot push the others
// out of view.
class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    // The text as drawn at the current width.
    QString shownText() const;

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    // The width a long text asks for: about 28 characters.
    int fairWidth() const;
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
};
