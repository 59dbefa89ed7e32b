#pragma once
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include "record/record_retention.h"

// The recorder's start-up settings:
//   --record-dir DIR        (KRN_RECORD_DIR)    default: recordings/ beside the store
//   --no-record             (KRN_RECORD=0)      no recording at all
//   --record-keep-days N    (KRN_RECORD_KEEP_DAYS)  0: keep every day
//   --record-max-gb G       (KRN_RECORD_MAX_GB)     0: no size limit
//   --record-url postgresql://user@host:port/db (KRN_RECORD_URL)
//   --bench-name NAME       (KRN_BENCH_NAME)    default: the host name
class CommandLine;

struct RecordOptions {
    bool enabled = true;
    QString folder;
    QString url;
    QString bench;
    RecordRetention retention;
    QString error; // an option that cannot be used; empty when all are fine
};

RecordOptions ReadRecordOptions(const QStringList& arguments, const QProcessEnvironment& env,
                                const QString& storeFolder);

// Adds the options above to a program's command line (the GUI and the bench
// service take them alike).
void AddRecordOptions(CommandLine& commandLine);
