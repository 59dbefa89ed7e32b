#include "single/session/step_table_store.h"

#include "store/record_set.h"

namespace {

const QString StepTableName = QStringLiteral("E_");

bool StoredStep(const Record& record)
{
    for (const char* field : {"Voltage", "Current", "Minute", "Second"})
        if (record.real(QLatin1String(field)) > 0)
            return true;
    return false;
}

} // namespace

StepRow StepRowFromRecord(const Record& record)
{
    StepRow row;
    row[StepNumberColumn] = QString::number(record.integer(QStringLiteral("Step")));
    row[VoltageColumn] = FormatStepCell(VoltageColumn, float(record.real(QStringLiteral("Voltage"))));
    row[CurrentColumn] = FormatStepCell(CurrentColumn, float(record.real(QStringLiteral("Current"))));
    if (StoredStep(record)) {
        row[MinuteColumn] = FormatStepCell(MinuteColumn, float(record.real(QStringLiteral("Minute"))));
        row[SecondColumn] = FormatStepCell(SecondColumn, float(record.real(QStringLiteral("Second"))));
        row[OutputColumn] =
            record.text(QStringLiteral("Output")) == QLatin1String("Off") ? OutputOffMarker : OutputOnMarker;
    }
    return row;
}

std::optional<StepRows> LoadStepTable(Database& db)
{
    RecordSet steps(db, StepTableName, QStringLiteral("Step"));
    QList<Record> records = steps.rows();
    if (!steps.lastError().isEmpty())
        return std::nullopt;
    if (records.isEmpty()) {
        Transaction transaction(db);
        if (!transaction.begun())
            return std::nullopt;
        for (int n = 1; n <= StepRowCount; ++n)
            if (!steps.add({{QStringLiteral("Step"), n}}))
                return std::nullopt;
        if (!transaction.commit())
            return std::nullopt;
        records = steps.rows();
        if (!steps.lastError().isEmpty())
            return std::nullopt;
    }
    StepRows rows;
    for (const Record& record : records) {
        if (rows.size() == StepRowCount)
            break;
        rows.append(StepRowFromRecord(record));
    }
    return rows;
}

StoreResult SaveStepTable(Database& db, const StepRows& rows)
{
    Transaction transaction(db);
    if (!transaction.begun())
        return transaction.begun();
    RecordSet steps(db, StepTableName);
    for (int i = 0; i < rows.size(); ++i) {
        const StepRow& row = rows[i];
        const int n = i + 1;
        if (steps.findFirst({{QStringLiteral("Step"), n}})) {
            steps.edit();
        } else {
            if (!steps.lastError().isEmpty())
                return StoreResult::failure(steps.lastError());
            steps.addNew();
            steps.setField(QStringLiteral("Step"), n);
        }
        const bool step = IsStep(row);
        auto number = [&](int column, bool whole) -> QVariant {
            if (!step)
                return QVariant();
            if (whole)
                return column == MinuteColumn ? StepMinutes(row) : StepSeconds(row);
            return double(StepCellValue(row, column));
        };
        steps.setField(QStringLiteral("Voltage"), number(VoltageColumn, false));
        steps.setField(QStringLiteral("Current"), number(CurrentColumn, false));
        steps.setField(QStringLiteral("Minute"), number(MinuteColumn, true));
        steps.setField(QStringLiteral("Second"), number(SecondColumn, true));
        steps.setField(QStringLiteral("Output"),
                       row[OutputColumn] == OutputOnMarker ? QStringLiteral("On") : QStringLiteral("Off"));
        if (StoreResult written = steps.update(); !written)
            return written;
    }
    return transaction.commit();
}
