// krn-benchd: the multi-supply bench, or with --single the single-supply
// console's supply, as a service without a display. See benchd_options.h
// for the options and the configuration file.
//
// Start-up: the store is opened as the GUI opens it (same folder, password
// and store lock), the owner's lock beside it is taken (the bench lock, or
// the single supply's), the bench's local port is bound and the recording
// folder made; any of these failing ends the program with its reason and
// exit code 1 (2 for refused options). The store lock is let go once the
// bench runs (once the single supply's first identification has finished),
// so the GUI may open the store meanwhile (its history window, the roster);
// the owner's lock stays.
//
// SIGTERM/SIGINT: the pass in flight finishes (the step program stops),
// "ENDS" goes to every connected supply, the recording is flushed, exit 0.
// Ready (the supplies run): READY=1 on the notify socket and "ready" on
// stdout.
// SIGHUP reads the configuration file, the roster and the alarm rules again
// (the single supply's link settings); the recording goes on.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHostInfo>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <utility>

#include "common/bench_events.h"
#include "common/early_signals.h"
#include "common/signal_events.h"
#include "record/pg_uploader.h"
#include "record/record_options.h"
#include "record/recorder.h"
#include "multi/session/slot_supply.h"
#include "programs/bench_programs.h"
#include "programs/program_progress.h"
#include "remote/supply_control.h"
#include "remote/secret_arguments.h"
#include "remote/consoles/remote_interfaces.h"
#include "single/session/single_supply.h"
#include "service/bench_service.h"
#include "service/benchd_options.h"
#include "service/journal_log.h"
#include "service/single_service.h"
#include "service/systemd_notify.h"
#include "store/bench_lock.h"
#include "store/settings.h"
#include "store/settings_keys.h"
#include "store/store.h"
#include "store/store_location.h"
#include "store/store_lock.h"

namespace {
int refuse(const QString& why)
{
    return BenchdCommandLine().refuse(why);
}

int fail(const QString& why)
{
    std::fprintf(stderr, "krn-benchd: %s\n", qPrintable(why));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    // A signal during start-up is handled once the service runs (see
    // SignalEvents), not by the default action halfway through it.
    EarlySignals::install(true);
    QCoreApplication app(argc, argv);
    SetUpServiceLog();
    const BenchdOptions options = ReadBenchdOptions(app.arguments());
    // The secrets leave the process list; a reload reads the blanked line.
    BlankSecretArguments(argc, argv);
    const QStringList shownArguments = ReadBenchdOptions(app.arguments()).arguments;
    if (!options.error.isEmpty())
        return refuse(options.error);
    CommandLine::Parsed asked;
    asked.help = options.help;
    asked.version = options.version;
    if (const std::optional<int> rc = BenchdCommandLine().finish(asked))
        return *rc;

    // The store's default folder is the GUI's: its data folder is named
    // after the GUI's application name.
    QCoreApplication::setApplicationName(QStringLiteral("KRN Control"));
    const QString userDataDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // The locks name this program to whoever finds them held.
    QCoreApplication::setApplicationName(QStringLiteral("krn-benchd"));
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const StoreLocation location =
        ResolveStoreLocation(options.arguments, env, QCoreApplication::applicationDirPath(), userDataDir);
    // Refused before anything is made.
    const RecordOptions recording = ReadRecordOptions(options.arguments, env, location.folder);
    if (!recording.error.isEmpty())
        return refuse(recording.error);
    if (!QDir().mkpath(location.folder))
        return fail(QStringLiteral("%1: the store folder cannot be made").arg(location.folder));
    StoreLockResult storeLock = LockStoreFolder(location.folder);
    if (!storeLock.heldElsewhere.isEmpty())
        return fail(storeLock.heldElsewhere);
    const StoreLockResult ownerLock =
        options.single ? LockSingleSupply(location.folder) : LockBench(location.folder);
    if (!ownerLock.lock)
        return fail(ownerLock.heldElsewhere.isEmpty()
                        ? QStringLiteral("%1: the %2 lock cannot be made")
                              .arg(location.folder, options.single ? QStringLiteral("single supply's")
                                                                   : QStringLiteral("bench"))
                        : ownerLock.heldElsewhere);
    const bool newStore = !QFileInfo::exists(QDir(location.folder).filePath(QLatin1String(StoreFileName)));
    OpenStoreResult opened = OpenStore(location.folder, location.password);
    if (!opened.store)
        return fail(opened.error);
    // A mistyped --store-dir makes a new store: say so, or the service would
    // run for ever polling nothing.
    if (newStore)
        qWarning("%s: the folder held no store, so a new one was made; its roster is empty and nothing is "
                 "polled. Give --store-dir (or KRN_STORE_DIR) the folder of the store the consoles use, or "
                 "fill the roster in the multi-supply console.",
                 qPrintable(QDir::toNativeSeparators(opened.store->path())));
    Store::setCurrent(opened.store.get());

    // The remote interfaces read their kept settings from the store.
    QString remoteError;
    const std::optional<RemoteOptions> remoteOptions =
        ReadRemoteOptions(options.arguments, env, opened.store->sys(), QHostInfo::localHostName(), &remoteError);
    if (!remoteOptions)
        return refuse(remoteError);
    BenchEvents events;
    std::unique_ptr<Recorder> recorder;
    std::unique_ptr<PgUploader> uploader;
    if (recording.enabled) {
        if (!QDir().mkpath(recording.folder))
            return fail(QStringLiteral("%1: the recording folder cannot be made").arg(recording.folder));
        if (!IsWritableFolder(recording.folder))
            return fail(QStringLiteral("%1: the recording folder is not writable").arg(recording.folder));
        recorder = std::make_unique<Recorder>(RecorderSettings{recording.folder, recording.bench, recording.retention});
        recorder->attach(&events);
        QObject::connect(recorder.get(), &Recorder::problemChanged, [](const QString& text) {
            if (text.isEmpty())
                qInfo("recording: works again");
            else
                qWarning("recording: %s", qPrintable(text));
        });
        QObject::connect(recorder.get(), &Recorder::notice,
                         [](const QString& text) { qWarning("recording: %s", qPrintable(text)); });
        if (!recording.url.isEmpty()) {
            uploader = std::make_unique<PgUploader>(recording.url, recording.folder, recording.bench, recorder.get());
            // Each problem once, with the server's reason, and when it clears.
            QObject::connect(uploader.get(), &PgUploader::problemChanged, [](const QString& text) {
                if (text.isEmpty())
                    qInfo("recording: PostgreSQL works again");
                else
                    qWarning("recording: %s", qPrintable(text));
            });
        }
    }

    std::unique_ptr<BenchService> bench;
    std::unique_ptr<SingleService> single;
    QObject* service = nullptr;
    // The watchdog is petted after each pass: a pass period near the
    // time-out lets systemd kill a bench that works.
    if (const quint64 usec = SystemdNotify::watchdogUsec(); !options.single && usec > 0
        && quint64(options.samplePeriod) * 1000000 * 2 > usec)
        qWarning("the sample period (%d s) is more than half the watchdog time-out (%g s): a late pass would "
                 "have systemd restart the service",
                 options.samplePeriod, double(usec) / 1e6);
    SignalEvents signals_(true);
    int rc = 0;
    bool stopping = false;
    // Ready only once the supplies run and the remote servers listen: an
    // empty roster runs before start() returns, and a server that then
    // cannot listen must not follow a "ready".
    bool remoteUp = false;
    bool startedEarly = false;
    auto started = [&storeLock, &remoteUp, &startedEarly] {
        if (!remoteUp) {
            startedEarly = true;
            return;
        }
        // The supplies run: the GUI may open the store now.
        storeLock.lock.reset();
        SystemdNotify::ready();
        // The same readiness for whoever started it without systemd.
        std::printf("ready\n");
        std::fflush(stdout);
    };
    auto stopped = [&rc] { QCoreApplication::exit(rc); };
    if (options.single) {
        single = std::make_unique<SingleService>(*opened.store, events,
                                                 SingleService::Program{options.runSteps, options.cycles});
        service = single.get();
        // As the GUI takes them: the environment's first, then the options'.
        single->setSerialDevices(env.value(QStringLiteral("KRN_SERIAL_DEVICES")).split(QLatin1Char(':'), Qt::SkipEmptyParts)
                                 + options.serialDevices);
        QObject::connect(single.get(), &SingleService::started, &app, started);
        QObject::connect(single.get(), &SingleService::stopped, &app, stopped);
    } else {
        // The port the multi-supply console would use, unless one is given.
        const quint16 localPort = options.localPortGiven
            ? quint16(options.localPort)
            : PortSetting(ReadSettingOrDefault(opened.store->sys(), QLatin1String(SettingKey::MultiLocalPort),
                                               QString::number(options.localPort)))
                  .value_or(quint16(options.localPort));
        bench = std::make_unique<BenchService>(*opened.store, events, options.samplePeriod, localPort);
        service = bench.get();
        // Before start(): an empty roster is loaded before it returns.
        QObject::connect(bench.get(), &BenchService::started, &app, started);
        QObject::connect(bench.get(), &BenchService::stopped, &app, stopped);
        QString error;
        if (!bench->start(&error))
            return fail(error);
    }
    const QString version =
        QStringLiteral("%1.%2.%3").arg(KRN_VERSION_MAJOR).arg(KRN_VERSION_MINOR).arg(KRN_VERSION_PATCH);
    RemoteInterfaces remote(&events, *remoteOptions, QStringLiteral("KRN Control"), version);
    if (single) {
        remote.bench().attach(std::make_shared<SupplyControl>(QList<Supply*>{&single->sessionPtr()->supply()}));
        remote.bench().setAlarmSource(&single->alarms().remoteAlarms());
    } else {
        remote.bench().attach(std::make_shared<SupplyControl>(bench->sessionPtr()->supplies()));
        remote.bench().setAlarmSource(&bench->alarms().remoteAlarms());
    }
    // The bench program: its progress kept in the store as it runs.
    BenchPrograms::Hooks programHooks;
    programHooks.supplies = [&single, &bench] {
        return single ? QList<Supply*>{&single->sessionPtr()->supply()} : bench->sessionPtr()->supplies();
    };
    const QString progressFile = ProgramProgressFile(location.folder);
    programHooks.keep = [progressFile](const QString& value) { KeepProgramProgress(progressFile, value); };
    programHooks.kept = [progressFile] { return KeptProgramProgress(progressFile); };
    if (recording.enabled)
        programHooks.recordDir = recording.folder;
    BenchPrograms programs(&events, programHooks);
    remote.bench().setPrograms(&programs);
    QObject::connect(&programs.runner(), &ProgramRunner::stateChanged, &app, [&programs](ProgramState state) {
        if (state == ProgramState::Done || state == ProgramState::Failed)
            qInfo("program \"%s\": %s", qPrintable(programs.runner().program().name),
                  state == ProgramState::Done ? "done" : "failed");
    });
    if (const QString cut = programs.interrupted(); !cut.isEmpty() && !options.resumeProgram)
        qWarning("program %s was interrupted; --resume-program goes on from there", qPrintable(cut));
    if (!options.runProgram.isEmpty()) {
        if (const QString why = programs.load(options.runProgram); !why.isEmpty()) {
            qCritical("program refused: %s", qPrintable(why));
            return 2;
        }
    }
    bool programTried = false;
    auto startProgram = [&programs, &options, &rc, &programTried, &single, &bench] {
        // Once, when the supplies first run (not again after a reload).
        if (std::exchange(programTried, true))
            return;
        QString why;
        if (!options.runProgram.isEmpty())
            why = programs.run();
        else if (options.resumeProgram)
            why = programs.resumeInterrupted();
        else
            return;
        if (why.isEmpty()) {
            qInfo("program \"%s\" runs", qPrintable(programs.runner().program().name));
            return;
        }
        qCritical("program refused: %s", qPrintable(why));
        rc = 1;
        if (single)
            single->stop();
        else
            bench->stop();
    };
    if (single)
        QObject::connect(single.get(), &SingleService::started, &app, startProgram, Qt::QueuedConnection);
    else
        QObject::connect(bench.get(), &BenchService::started, &app, startProgram, Qt::QueuedConnection);
    if (recording.enabled)
        remote.setRecordFolder(recording.folder);
    if (!remote.start(&remoteError))
        return fail(remoteError);
    remoteUp = true;
    if (startedEarly)
        started();
    QObject::connect(&signals_, &SignalEvents::terminate, service, [&bench, &single, &stopping, &programs] {
        if (stopping)
            return;
        stopping = true;
        qInfo("stopping");
        SystemdNotify::stopping();
        auto goodbye = [&bench, &single] {
            if (single)
                single->stop();
            else
                bench->stop();
        };
        // A running program ends first, its outputs as on_stop says.
        if (programs.runner().state() == ProgramState::Running || programs.runner().state() == ProgramState::Paused) {
            programs.stop(QStringLiteral("SIGTERM"));
            programs.runner().whenSettled(goodbye);
            return;
        }
        goodbye();
    });
    const QString storeFile = opened.store->path();
    QObject::connect(&signals_, &SignalEvents::reload, service, [&bench, &single, &shownArguments, &stopping, storeFile] {
        // Stopping already: systemd hears STOPPING=1, not a reload.
        if (stopping) {
            qInfo("reload: ignored, the service is stopping");
            return;
        }
        // Every RELOADING=1 is followed by READY=1: at once when nothing
        // is taken over, after the roster is loaded again otherwise.
        SystemdNotify::reloading();
        const BenchdOptions again = ReadBenchdOptions(QCoreApplication::arguments());
        if (!QFileInfo::exists(storeFile)) {
            qWarning("reload: the store %s is gone; the supplies go on as they were, a restart needs it back",
                     qPrintable(QDir::toNativeSeparators(storeFile)));
            SystemdNotify::ready();
        } else if (!again.error.isEmpty()) {
            qWarning("reload: %s; the configuration stays as it was", qPrintable(again.error));
            SystemdNotify::ready();
        } else if (single) {
            if (again.arguments != shownArguments)
                qInfo("reload: the link settings are taken over; other changes take a restart");
            single->reload();
            SystemdNotify::ready();
        } else {
            if (again.arguments != shownArguments)
                qInfo("reload: the sample period and the roster are taken over; other changes take a restart");
            qInfo("reload: reading the roster and the alarm rules again");
            bench->reload(again.samplePeriod);
        }
    });
    if (recorder)
        qInfo("recording to %s", qPrintable(recording.folder));
    events.reportEvent(QString(), QStringLiteral("program_start"),
                       QStringLiteral("program=krn-benchd version=%1").arg(version));
    if (single)
        single->start();
    rc = app.exec();
    events.reportEvent(QString(), QStringLiteral("program_stop"), QStringLiteral("exit=%1").arg(rc));
    if (recorder) {
        // Readings that never reached the disk make the exit a failure.
        if (const QString lost = recorder->stop(); !lost.isEmpty()) {
            qCritical("recording: %s", qPrintable(lost));
            if (rc == 0)
                rc = 1;
        }
    }
    if (uploader)
        uploader->stop();
    Store::setCurrent(nullptr);
    qInfo(rc == 0 ? "stopped" : "stopped, with readings lost");
    return rc;
}
