#include "record/recorder.h"

#include <QDate>
#include <QDir>

Recorder::Recorder(RecorderSettings settings, QObject* parent)
    : QObject(parent), settings_(std::move(settings)), writer_(settings_.folder, settings_.bench)
{
    // Precise: a coarse timer may come late, and a batch is at most 1 s.
    flushTimer_.setTimerType(Qt::PreciseTimer);
    flushTimer_.setInterval(FlushIntervalMs);
    connect(&flushTimer_, &QTimer::timeout, this, &Recorder::onFlushTimer);
    flushTimer_.start();
    retryTimer_.setSingleShot(true);
    retryTimer_.setInterval(settings_.retryIntervalMs);
    connect(&retryTimer_, &QTimer::timeout, this, &Recorder::flushNow);
}

Recorder::~Recorder()
{
    stop();
}

void Recorder::attach(BenchEvents* hub)
{
    connect(hub, &BenchEvents::readingTaken, this, [this](const SupplyReading& r) { writer_.addReading(r); });
    connect(hub, &BenchEvents::eventHappened, this, [this](const SupplyEvent& e) { writer_.addEvent(e); });
    connect(hub, &BenchEvents::supplyDescribed, this, [this](const SupplyDescription& d) { writer_.describe(d); });
}

void Recorder::onFlushTimer()
{
    // While there is a problem, only the retry timer tries again.
    if (problem_.isEmpty())
        flushNow();
}

void Recorder::flushNow()
{
    if (writer_.pendingCount() == 0 && problem_.isEmpty())
        return;
    const StoreResult result = writer_.flush();
    for (const QString& text : writer_.takeNotices())
        emit notice(text);
    if (!result) {
        lastError_ = result.error;
        setProblem(tr("Recording to %1 has stopped: %2. Retrying every %3 s.")
                       .arg(QDir::toNativeSeparators(QDir(settings_.folder).absolutePath()), result.error)
                       .arg(settings_.retryIntervalMs / 1000.0));
        retryTimer_.start();
        return;
    }
    setProblem(QString());
    // Retention runs when a day file opens, and hourly for the size limit.
    if (writer_.openFilePath() != lastOpenFile_ || ++flushesSinceRetention_ >= 3600) {
        lastOpenFile_ = writer_.openFilePath();
        flushesSinceRetention_ = 0;
        applyRetention();
    }
    emit flushed();
}

QString Recorder::stop()
{
    flushTimer_.stop();
    retryTimer_.stop();
    if (stopped_)
        return {};
    stopped_ = true;
    const StoreResult result = writer_.close();
    for (const QString& text : writer_.takeNotices())
        emit notice(text);
    const qint64 readings = writer_.unwrittenReadings();
    const qint64 events = writer_.unwrittenEvents();
    if (readings == 0 && events == 0)
        return {};
    return tr("%1 reading(s) and %2 event(s) could not be written to %3 (%4) and are lost")
        .arg(readings)
        .arg(events)
        .arg(QDir::toNativeSeparators(QDir(settings_.folder).absolutePath()),
             result ? lastError_ : result.error);
}

void Recorder::setProblem(const QString& text)
{
    if (text == problem_)
        return;
    problem_ = text;
    emit problemChanged(problem_);
}

void Recorder::applyRetention()
{
    ApplyRetention(settings_.folder, settings_.retention, writer_.openFilePath(), QDate::currentDate());
}
