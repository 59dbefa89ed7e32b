#pragma once
#include <QString>
#include <QStringList>

#include "multi/session/supply_slot.h"

// The chart scales a thumbnail and the large chart draw on, chosen in the
// scale combo boxes of the tool strip (CmbVMax ... CmbTLen).
enum class ScaleFamily { Volts, Amps, Watts, Time };

// The entries of a family's maximum (or T.Len) and minimum (or T.Min) combo.
QStringList ScaleMaxEntries(ScaleFamily family);
QStringList ScaleMinEntries(ScaleFamily family);
// The least distance kept between maximum and minimum: 1 V, 0.1 A, 10 W.
double ScaleGap(ScaleFamily family);

enum class ScaleEdit {
    LeaveMax, // typed text: leaving the maximum box (or Enter in it)
    LeaveMin,
    ClickMax, // an entry chosen from the list
    ClickMin,
};

struct ScaleRange {
    double max = 0; // T: MaxT (= T.Min + T.Len)
    double min = 0; // T: MinT
    QString maxText; // what the combo boxes show afterwards
    QString minText;
};

// Applies the correction rules to the two boxes' texts. Typed values
// closer than the gap are moved apart (the amps family rewrites both boxes
// as "0.0A"); a chosen minimum too close moves to the last list entry that
// fits, a maximum too close to the first entry that does. The time family
// has no gap: min = T.Min, max = T.Min + T.Len, with a length of at least 1.
ScaleRange ChooseScale(ScaleFamily family, ScaleEdit edit, const QString& maxText, const QString& minText);

// A slot's range of a family, and writing one back (whole seconds for T,
// 16-bit whole watts for W, as their fields hold).
ScaleRange SlotScale(const SupplySlot& slot, ScaleFamily family);
void SetSlotScale(SupplySlot& slot, ScaleFamily family, double max, double min);

// The combo texts for a slot in the single view: "0" + unit; T.Min and
// T.Len in whole seconds + "S".
QString ScaleComboText(ScaleFamily family, double value);

// Label k (0 bottom .. steps top) of the large chart's axis for a family.
QString ScaleLabelText(ScaleFamily family, double min, double max, int k, int steps);

// The MultiPS fields of a family: {maximum, minimum}.
QStringList ScaleFields(ScaleFamily family);
