#include "programs/bench_programs.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include "common/atomic_save.h"
#include "common/bench_events.h"

namespace {

QString Seconds(double s) { return QString::number(s < 0 ? 0 : s, 'f', 1); }

QString Hash(const QByteArray& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());
}

constexpr int kKeepEveryMs = 5000;

} // namespace

BenchPrograms::BenchPrograms(BenchEvents* events, Hooks hooks, QObject* parent)
    : QObject(parent), events_(events), hooks_(std::move(hooks)), runner_(events, this)
{
    keepTimer_.setInterval(kKeepEveryMs);
    connect(&keepTimer_, &QTimer::timeout, this, &BenchPrograms::keepProgress);
    // An alarm that switches a supply off ends the program there (in
    // lockstep everywhere), naming the alarm.
    if (events_)
        connect(events_, &BenchEvents::eventHappened, this, [this](const SupplyEvent& e) {
            if (e.name != QStringLiteral("alarm_action") || !runner_.holds(e.supply))
                return;
            QString rule;
            for (const QString& pair : e.detail.split(QLatin1Char(' ')))
                if (pair.startsWith(QStringLiteral("rule=")))
                    rule = pair.mid(5);
            runner_.stopFor({e.supply}, QStringLiteral("alarm ") + (rule.isEmpty() ? QStringLiteral("output off") : rule));
        });
    connect(&runner_, &ProgramRunner::progressed, this, [this] {
        keepProgress();
        emit changed();
    });
    connect(&runner_, &ProgramRunner::stateChanged, this, [this](ProgramState state) {
        if (state == ProgramState::Running)
            keepTimer_.start();
        else if (state != ProgramState::Paused)
            keepTimer_.stop();
        keepProgress();
        emit changed();
    });
}

QString BenchPrograms::load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("%1: %2").arg(path, file.errorString());
    const QByteArray text = file.read(ProgramFileMaxBytes + 1);
    return loadText(text, QFileInfo(path).absoluteFilePath());
}

QString BenchPrograms::loadText(const QByteArray& text, const QString& path)
{
    if (runner_.state() == ProgramState::Running || runner_.state() == ProgramState::Paused)
        return QStringLiteral("the program \"%1\" runs: stop it first").arg(runner_.program().name);
    ProgramReadResult r = ReadProgram(text);
    if (!r.program)
        return path.isEmpty() ? r.error : QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(), r.error);
    program_ = std::move(r.program);
    text_ = text;
    path_ = path;
    emit changed();
    return {};
}

QString BenchPrograms::run()
{
    if (!program_)
        return QStringLiteral("no program is loaded");
    const QString why = runner_.start(*program_, text_, hooks_.supplies ? hooks_.supplies() : QList<Supply*>());
    if (why.isEmpty())
        keepCopy();
    return why;
}

QString BenchPrograms::pause()
{
    if (runner_.state() != ProgramState::Running)
        return QStringLiteral("no program runs");
    runner_.pause();
    return {};
}

QString BenchPrograms::resume()
{
    if (runner_.state() != ProgramState::Paused)
        return QStringLiteral("no program is paused");
    runner_.resume();
    return {};
}

QString BenchPrograms::stop(const QString& reason)
{
    if (runner_.state() != ProgramState::Running && runner_.state() != ProgramState::Paused)
        return QStringLiteral("no program runs");
    runner_.stop(reason);
    return {};
}

QString BenchPrograms::statusLine() const
{
    const ProgramState state = runner_.state();
    int step = 0, cycle = 0;
    double left = 0;
    if (state != ProgramState::Idle) {
        std::optional<ProgramSupplyStatus> behind;
        for (const ProgramSupplyStatus& s : runner_.status()) {
            if ((state == ProgramState::Running || state == ProgramState::Paused) && (s.finished || s.failed))
                continue;
            if (!behind || std::pair(s.cycle, s.step) < std::pair(behind->cycle, behind->step))
                behind = s;
        }
        if (behind) {
            step = behind->step;
            cycle = behind->cycle;
            left = state == ProgramState::Done || state == ProgramState::Failed ? 0 : behind->secondsLeft;
        }
    }
    return QStringLiteral("%1,%2,%3,%4").arg(ProgramStateName(state)).arg(step).arg(cycle).arg(Seconds(left));
}

std::optional<QString> BenchPrograms::statusLine(const QString& supply) const
{
    const auto s = runner_.status(supply);
    if (!s)
        return std::nullopt;
    ProgramState state = runner_.state();
    if (s->failed)
        state = ProgramState::Failed;
    else if (s->finished)
        state = ProgramState::Done;
    const double left = state == ProgramState::Running || state == ProgramState::Paused ? s->secondsLeft : 0;
    return QStringLiteral("%1,%2,%3,%4").arg(ProgramStateName(state)).arg(s->step).arg(s->cycle).arg(Seconds(left));
}

void BenchPrograms::keepProgress()
{
    if (!hooks_.keep || !program_)
        return;
    const ProgramState state = runner_.state();
    QJsonObject o;
    o.insert(QStringLiteral("name"), runner_.program().name);
    o.insert(QStringLiteral("path"), path_);
    o.insert(QStringLiteral("hash"), Hash(text_));
    o.insert(QStringLiteral("state"), ProgramStateName(state).toLower());
    o.insert(QStringLiteral("time_ms"), QDateTime::currentMSecsSinceEpoch());
    if (const auto p = runner_.resumePoint(); p && (state == ProgramState::Running || state == ProgramState::Paused)) {
        o.insert(QStringLiteral("step"), p->step);
        o.insert(QStringLiteral("cycle"), p->cycle);
        o.insert(QStringLiteral("seconds_left"), p->secondsLeft);
    }
    hooks_.keep(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
}

QString BenchPrograms::interrupted() const
{
    if (!hooks_.kept || runner_.state() == ProgramState::Running || runner_.state() == ProgramState::Paused)
        return {};
    const std::optional<QString> text = hooks_.kept();
    if (!text || text->isEmpty())
        return {};
    const QJsonObject o = QJsonDocument::fromJson(text->toUtf8()).object();
    const QString state = o.value(QStringLiteral("state")).toString();
    if ((state != QStringLiteral("running") && state != QStringLiteral("paused")) || !o.contains(QStringLiteral("step")))
        return {};
    return QStringLiteral("\"%1\" at step %2, cycle %3, %4 (%5)")
        .arg(o.value(QStringLiteral("name")).toString())
        .arg(o.value(QStringLiteral("step")).toInt() + 1)
        .arg(o.value(QStringLiteral("cycle")).toInt())
        .arg(QDateTime::fromMSecsSinceEpoch(qint64(o.value(QStringLiteral("time_ms")).toDouble()))
                 .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
             o.value(QStringLiteral("path")).toString());
}

QString BenchPrograms::resumeInterrupted()
{
    if (interrupted().isEmpty())
        return QStringLiteral("no program was interrupted");
    const QJsonObject o = QJsonDocument::fromJson(hooks_.kept()->toUtf8()).object();
    const QString path = o.value(QStringLiteral("path")).toString();
    if (const QString why = load(path); !why.isEmpty())
        return why;
    if (Hash(text_) != o.value(QStringLiteral("hash")).toString())
        return QStringLiteral("%1 has changed since the run was interrupted").arg(path);
    ProgramResumePoint from;
    from.step = o.value(QStringLiteral("step")).toInt();
    from.cycle = o.value(QStringLiteral("cycle")).toInt();
    from.secondsLeft = o.value(QStringLiteral("seconds_left")).toDouble();
    const QString why = runner_.start(*program_, text_, hooks_.supplies ? hooks_.supplies() : QList<Supply*>(), from);
    if (why.isEmpty())
        keepCopy();
    return why;
}

void BenchPrograms::keepCopy()
{
    if (hooks_.recordDir.isEmpty())
        return;
    // Beside the day's recording, so that a run is read back with what ran.
    const QDateTime now = QDateTime::currentDateTime();
    const QString name = QStringLiteral("krn-%1.program-%2-%3.json")
                             .arg(now.toString(QStringLiteral("yyyy-MM-dd")), now.toString(QStringLiteral("HHmmss")),
                                  Hash(text_).left(8));
    QString reason;
    QDir().mkpath(hooks_.recordDir);
    if (!SaveFileAtomically(QDir(hooks_.recordDir).filePath(name), text_, &reason) && events_)
        qWarning("program copy not kept: %s", qPrintable(reason));
}
