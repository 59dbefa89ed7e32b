#pragma once
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

#include "single/session/supply_descriptions.h"

class QLineEdit;
class Store;

// The MultiPS field the description box writes on a console tab:
// 0 "Wave Form Generator" DescriptionW, 2 "External Timed Program"
// DescriptionE, 3 "Data Log" DescriptionL; empty for any other tab.
QString DescriptionFieldForTab(int tabIndex);

// The console's description and location boxes over the supply's
// descriptions (SupplyDescriptions). Only the operator's edits are written;
// a text the program puts in a box (an opened file, a log view) changes the
// panel but not the store. A box never holds more than its field keeps.
// With no roster row nothing is stored, and the panel says so.
class DescriptionWriteThrough : public QObject {
    Q_OBJECT
public:
    DescriptionWriteThrough(SupplyDescriptions& descriptions, QLineEdit* description, QLineEdit* location,
                            QObject* parent = nullptr);
    // Over descriptions of its own.
    DescriptionWriteThrough(Store& store, QLineEdit* description, QLineEdit* location, QObject* parent = nullptr);

    // Where the console reaches its supply, and the console's current tab.
    void setRosterKey(std::function<RosterKey()> key) { descriptions_.setRosterKey(std::move(key)); }
    void setCurrentTab(std::function<int()> tab) { currentTab_ = std::move(tab); }

    // Said where no roster row has the supply's address.
    static const QString NotKeptText;

    static constexpr int DescriptionPanel = 3;
    static constexpr int LocationPanel = 2;

signals:
    // Status bar panel text: "Description: ..." (3), "Location: ..." (2).
    void panelText(int panel, const QString& text);
    // An edit was stored in `field` of the supply's row.
    void written(const QString& field, const QString& text);

private:
    void edited(QLineEdit* box, const QString& field, const QString& text);
    // The panel's text for a box's text; says when an edit was not kept.
    QString panelFor(bool description, const QString& text) const;

    std::unique_ptr<SupplyDescriptions> own_;
    SupplyDescriptions& descriptions_;
    QLineEdit* description_;
    QLineEdit* location_;
    std::function<int()> currentTab_;
    // The last edit of each box that nothing could keep.
    QString notKeptDescription_;
    QString notKeptLocation_;
};
