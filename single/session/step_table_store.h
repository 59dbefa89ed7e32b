#pragma once
#include <optional>

#include "single/session/step_table.h"
#include "store/sql.h"

class Database;
struct Record;

// The step table's rows in the store table E_ (one record per step number).

// The grid row of an E_ record. A record with any of voltage, current,
// minute or second above 0 is a step: it gets all four cells (empty numbers
// as 0) and its output marker ("Off" off, anything else on). Other records
// show only the voltage and current.
StepRow StepRowFromRecord(const Record& record);

// Loads the rows of E_ in step order, adding the 20 records Step = 1..20
// first when the table is empty. At most 20 rows. nullopt when E_ cannot be
// read (the grid then keeps only its title row).
std::optional<StepRows> LoadStepTable(Database& db);

// Writes every row into the record of its step number (added when missing),
// in one transaction: on any failure nothing is changed. A step is stored
// whole (empty numbers as 0); a row that is not a step stores empty numbers.
// Output is "On" for the on marker and "Off" otherwise.
StoreResult SaveStepTable(Database& db, const StepRows& rows);
