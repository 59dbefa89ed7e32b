#pragma once
#include <QPointer>
#include <QTimer>
#include <QWidget>

class AlarmEngine;
class MainFrm;
class QLabel;

// Drawn over the LCD panel: while the supply does not answer, the link
// state and its age ("NO REPLY" / "00:01:23") on a dark glass (the panel
// itself may be hidden then); while an alarm of the supply is open, a red
// frame. Lets every click through.
class LinkStateOverlay : public QWidget {
    Q_OBJECT
public:
    explicit LinkStateOverlay(QWidget* parent = nullptr);
    void setState(const QString& state, const QString& age, bool alarmed);
    QString state() const { return state_; }
    QString age() const { return age_; }
    bool alarmed() const { return alarmed_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString state_;
    QString age_;
    bool alarmed_ = false;
};

// The single-supply console's link state and alarms on screen: the status
// bar panel "LinkState" ("Link: online", "Link: NO REPLY 00:01:23") and the
// overlay "LinkStateOverlay" over the LCD panel, kept up to date from the
// alarm engine (the age once a second while the link is down).
class SingleLinkStateView : public QObject {
    Q_OBJECT
public:
    SingleLinkStateView(MainFrm* console, AlarmEngine& engine, int supplyHandle);

    QLabel* panel() const { return panel_; }
    LinkStateOverlay* overlay() const { return overlay_; }
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    QPointer<MainFrm> console_;
    QPointer<AlarmEngine> engine_;
    int handle_;
    QLabel* panel_ = nullptr;
    LinkStateOverlay* overlay_ = nullptr;
    QTimer ageTimer_;
};
