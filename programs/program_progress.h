#pragma once
#include <QString>

#include <optional>

// Where a bench program's progress is kept while it runs: a small file in
// the store's folder beside KRN.DB, saved whole each time (never half
// written), so a run cut short by a crash or a power loss can be found.
QString ProgramProgressFile(const QString& storeFolder); // ".../KRN.program.json"
void KeepProgramProgress(const QString& file, const QString& text);
std::optional<QString> KeptProgramProgress(const QString& file);
