#pragma once
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

#include "single/session/roster_row.h"

class Store;

// The supply's descriptions as its MultiPS row keeps them: one per console
// tab (DescriptionW waveform, DescriptionE steps, DescriptionL data log)
// and its location. Read when the supply is identified; an operator's edit
// is cut to its field's size and written through (no row: nothing stored).
class SupplyDescriptions : public QObject {
    Q_OBJECT
public:
    explicit SupplyDescriptions(Store& store, QObject* parent = nullptr);

    // Where the console reaches its supply (FindRosterRow).
    void setRosterKey(std::function<RosterKey()> key) { rosterKey_ = std::move(key); }

    // Reads the row's texts; false (and every text empty) when there is none.
    bool lookUp();
    // "DescriptionW", "DescriptionE", "DescriptionL" or "Location".
    QString text(const QString& field) const { return texts_.value(field); }
    // The most characters the field keeps.
    int sizeOf(const QString& field) const;
    // Writes `text` (cut to the field's size) into the row; true when stored.
    bool store(const QString& field, const QString& text);

signals:
    // An edit was stored in `field` of the supply's row.
    void written(const QString& field, const QString& text);

private:
    Store& store_;
    std::function<RosterKey()> rosterKey_;
    QHash<QString, QString> texts_;
    int locationSize_ = 20;
};
