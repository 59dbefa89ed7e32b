// What the console shows in little room, as real widgets on the offscreen
// platform: status-bar panels that a long text cannot push out of view, and
// the link-state words over the LCD that fit it at every size.
#include <QStatusBar>
#include <QtTest>

#include "single/link_state_view.h"
#include "single/mainfrm_ui.h"
#include "ui/elided_label.h"

namespace {

// The box around the overlay's amber text pixels; empty when none.
QRect AmberBox(const QImage& image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 200 && c.green() > 110 && c.green() < 200 && c.blue() < 80)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

} // namespace

class TestStatusPanels : public QObject {
    Q_OBJECT
private slots:
    // A description far longer than the bar: the other panels keep their
    // whole text in view, the description ends in an ellipsis and keeps its
    // whole text for text() and the tooltip.
    void longTextLeavesTheOtherPanelsInView_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("narrow window") << 900;
        QTest::newRow("wide window") << 1280;
    }
    void longTextLeavesTheOtherPanelsInView()
    {
        QFETCH(int, width);
        QWidget form;
        MainFrmUi ui = BuildMainFrmUi(&form);
        const QString description = QStringLiteral("Description: ") + QString(300, u'x');
        SetPanel(ui, 1, QStringLiteral("IP: 127.0.0.1"));
        SetPanel(ui, 2, QStringLiteral("Location: Rack 4"));
        SetPanel(ui, 3, description);
        SetPanel(ui, 4, QStringLiteral("MaxV : 16V"));
        SetPanel(ui, 5, QStringLiteral("MaxC : 5A"));
        SetPanel(ui, 6, QStringLiteral("UVL : 16V"));
        SetPanel(ui, 7, QStringLiteral("Link: online"));
        SetPanel(ui, StepPanel, QStringLiteral("Step: 17/20"));
        form.resize(width, 700);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTRY_VERIFY(ui.panel[4]->width() > 0);
        const QRect bar = ui.statusBar->rect();
        for (int i : {4, 5, 6, 7, StepPanel}) {
            auto* panel = static_cast<ElidedLabel*>(ui.panel[i]);
            QVERIFY2(bar.contains(panel->geometry()), qPrintable(panel->text()));
            QCOMPARE(panel->shownText(), panel->text());
        }
        auto* long_ = static_cast<ElidedLabel*>(ui.panel[3]);
        QCOMPARE(long_->text(), description);
        QVERIFY(long_->shownText().endsWith(QChar(0x2026)));
        QVERIFY(bar.contains(long_->geometry()));
    }

    // "NOT IDENTIFIED" and its age over the LCD: the words fit inside the
    // glass at the smallest, the usual and a doubled size.
    void overlayWordsFitTheGlass_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("smallest") << QSize(120, 134);
        QTest::newRow("usual") << QSize(214, 236);
        QTest::newRow("doubled") << QSize(428, 472);
    }
    void overlayWordsFitTheGlass()
    {
        QFETCH(QSize, size);
        for (const QString& state : {QStringLiteral("NOT IDENTIFIED"), QStringLiteral("NO REPLY")}) {
            LinkStateOverlay overlay;
            overlay.resize(size);
            overlay.setState(state, QStringLiteral("00:01:23"), false);
            const QImage image = overlay.grab().toImage();
            const QRect box = AmberBox(image);
            QVERIFY2(!box.isEmpty(), qPrintable(state));
            const QRect inside = image.rect().adjusted(3, 3, -3, -3);
            QVERIFY2(inside.contains(box), qPrintable(QStringLiteral("%1: %2,%3 %4x%5 in %6x%7")
                                                          .arg(state)
                                                          .arg(box.x())
                                                          .arg(box.y())
                                                          .arg(box.width())
                                                          .arg(box.height())
                                                          .arg(image.width())
                                                          .arg(image.height())));
            // Still readable: the words take a fair part of the width.
            QVERIFY(box.width() > image.width() / 3);
        }
    }
};

QTEST_MAIN(TestStatusPanels)
#include "test_status_panels.moc"
