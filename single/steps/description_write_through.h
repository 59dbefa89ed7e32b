#pragma once
#include <QObject>
#include <QString>

#include <functional>

#include "single/session/roster_row.h"

class QLineEdit;
class Store;

// The MultiPS field the description box writes on a console tab:
// 0 "Wave Form Generator" DescriptionW, 2 "External Timed Program"
// DescriptionE, 3 "Data Log" DescriptionL; empty for any other tab.
QString DescriptionFieldForTab(int tabIndex);

// Write-through of the console's description and location boxes into the
// supply's MultiPS row (FindRosterRow; no row: nothing is stored). Only the operator's edits are written; a text the program puts in
// a box (an opened file, a log view) changes the panel but not the store.
// The description is cut to 255 characters, the location to the size of
// its field.
class DescriptionWriteThrough : public QObject {
    Q_OBJECT
public:
    DescriptionWriteThrough(Store& store, QLineEdit* description, QLineEdit* location, QObject* parent = nullptr);

    // Where the console reaches its supply (its remote address and port,
    // and the address box's text), and the console's current tab.
    std::function<RosterKey()> rosterKey;
    std::function<int()> currentTab;

    static constexpr int DescriptionPanel = 3;
    static constexpr int LocationPanel = 2;

signals:
    // Status bar panel text: "Description: ..." (3), "Location: ..." (2).
    void panelText(int panel, const QString& text);
    // An edit was stored in `field` of the supply's row.
    void written(const QString& field, const QString& text);

private:
    void descriptionEdited(const QString& text);
    void locationEdited(const QString& text);
    void store(const QString& field, const QString& text);

    Store& store_;
    QLineEdit* description_;
    QLineEdit* location_;
    int locationSize_ = 20;
};
