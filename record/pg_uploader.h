#pragma once
#include <QDate>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThread>
#include <QTimer>

#include "record/pg_address.h"

class Recorder;
class QSqlDatabase;

// Sends a recording folder's day files to PostgreSQL. The local files are
// the spool: every row is on local disk first, and the server's uploads
// table says how far each day file has been sent. Rows and the marks that
// count them go in one server transaction, so a connection lost at any
// moment neither loses a row nor sends one twice. Runs in its own thread:
// a slow or absent server never holds up the consoles.
class PgUploadWorker : public QObject {
    Q_OBJECT
public:
    PgUploadWorker(PgAddress address, QString folder, QString bench);
    ~PgUploadWorker() override;

    // One round: what the files hold beyond the marks, at most `maxRows`
    // readings. The number of readings sent, or -1 when the server failed
    // (the problem text says why).
    qint64 uploadRound(qint64 maxRows);

public slots:
    void start();  // in the worker thread: the retry timer
    void wake();   // the recorder put new rows on disk
    void finish(); // a last round, then the connection closes

signals:
    void problemChanged(const QString& text);
    void roundDone(qint64 sent);

private:
    bool connectServer();
    // `reached`: the server answered and refused (rights, tables), rather
    // than could not be reached.
    void fail(const QString& error, bool reached = false);
    qint64 uploadFile(const QString& path, const QDate& day, qint64 budget);
    void runRounds();

    PgAddress address_;
    QString folder_;
    QString bench_;
    QString connection_;
    bool connected_ = false;
    QString problem_;
    QTimer* retry_ = nullptr;
    QSet<QDate> finishedDays_;
};

// The uploader as the application holds it: the worker and its thread.
class PgUploader : public QObject {
    Q_OBJECT
public:
    // Follows `recorder` (a round after each of its flushes) when given.
    PgUploader(const QString& url, const QString& folder, const QString& bench, Recorder* recorder,
               QObject* parent = nullptr);
    ~PgUploader() override;
    // A last round, then the thread ends.
    void stop();
    QString address() const { return address_.shown(); }

signals:
    void problemChanged(const QString& text);
    void roundDone(qint64 sent);

private:
    PgAddress address_;
    QThread thread_;
    PgUploadWorker* worker_ = nullptr;
};
