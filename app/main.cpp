// KRN Control: opens the store, then the main window. The options are in
// app/app_command_line.cpp (krn-control --help).
// The store password comes from KRN_STORE_PASSWORD (default: DefaultStorePassword).
// KRN_NO_DIALOGS=1 writes a start-up failure to stderr instead of showing its
// message box, which nobody could answer in an unattended run (tests, the
// offscreen platform): the process then ends at once with its exit code.
// Once the window shows and the remote interfaces listen, "ready" goes to
// stdout.
#include <QApplication>
#include <QDir>
#include <QHostInfo>
#include <QStatusBar>
#include <QStandardPaths>
#include <QTimer>
#include <cstdio>

#include "app/alarm_startup.h"
#include "app/app_command_line.h"
#include "ui/prompter.h"
#include "app/mdifrm.h"
#include "app/program_wiring.h"
#include "app/remote_wiring.h"
#include "remote/secret_arguments.h"
#include "app/shutdown_signals.h"
#include "common/bench_events.h"
#include "common/early_signals.h"
#include "record/pg_uploader.h"
#include "record/record_options.h"
#include "record/recorder.h"
#include "store/shared_state.h"
#include "store/store.h"
#include "store/store_location.h"
#include "store/store_lock.h"

namespace {
// Shows why start-up stopped, then ends the program (no nested loop: the
// application's own loop runs the message box).
QCoro::Task<void> ShowStartupFailure(QString error)
{
    co_await Prompter::current().notice(nullptr, error);
    QCoreApplication::exit(1);
}

QStringList serialDevices(const QStringList& arguments)
{
    QStringList devices;
    const QString env = qEnvironmentVariable("KRN_SERIAL_DEVICES");
    if (!env.isEmpty())
        devices += env.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (int i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--serial-device") && i + 1 < arguments.size())
            devices << arguments[++i];
        else if (arguments[i].startsWith(QLatin1String("--serial-device=")))
            devices << arguments[i].mid(16);
    }
    return devices;
}

// Start-up stops: the reason goes to stderr (KRN_NO_DIALOGS=1) or to a
// message box. Returns the exit code.
int StartupFailed(QApplication& app, const QString& error)
{
    if (qEnvironmentVariable("KRN_NO_DIALOGS") == QLatin1String("1")) {
        std::fprintf(stderr, "krn-control: %s\n", qPrintable(error));
        return 1;
    }
    QTimer::singleShot(0, &app, [error] { ShowStartupFailure(error); });
    app.exec();
    return 1;
}
} // namespace

int main(int argc, char** argv)
{
    // SIGINT/SIGTERM during start-up wait until the window can close as the
    // operator would, rather than killing a half-opened store.
    EarlySignals::install();
    // --help and --version need no display: answered before Qt looks for one
    // (arguments for Qt itself, -platform and the like, take the long way).
    {
        QStringList raw;
        for (int i = 0; i < argc; ++i)
            raw << QString::fromLocal8Bit(argv[i]);
        const CommandLine::Parsed early = KrnControlCommandLine().parse(raw);
        if (early.error.isEmpty() && (early.help || early.version))
            return *KrnControlCommandLine().finish(early);
    }
    QApplication app(argc, argv);
    // Read once, then the secrets leave the process list.
    const QStringList arguments = app.arguments();
    BlankSecretArguments(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KRN Control"));
    // Qt has taken its own options (-platform, ...); an unknown one or a
    // misspelt one ends here, before anything is opened.
    const CommandLine commandLine = KrnControlCommandLine();
    if (const std::optional<int> rc = commandLine.finish(commandLine.parse(arguments)))
        return *rc;

    // An installed program's folder is not writable: the store then lives in
    // the user's data folder.
    const StoreLocation location =
        ResolveStoreLocation(arguments, QProcessEnvironment::systemEnvironment(),
                             QCoreApplication::applicationDirPath(),
                             QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    // The lock lives in the folder: a failure to make the folder shows as
    // the store's own open error below.
    QDir().mkpath(location.folder);
    // Another instance on the same store: this one leaves the store alone.
    const StoreLockResult locked = LockStoreFolder(location.folder);
    if (!locked.heldElsewhere.isEmpty())
        return StartupFailed(app, locked.heldElsewhere);
    OpenStoreResult opened = OpenStore(location.folder, location.password);
    // A store that cannot be opened or created ends start-up.
    if (!opened.store)
        return StartupFailed(app, opened.error);
    // So do alarm rules that cannot be imported; an unattended set-up reads
    // why on stderr also when a box shows it.
    if (const std::optional<QString> rules = ImportAlarmsOption(arguments))
        if (const QString refused = ImportAlarmsAtStartup(*opened.store, *rules); !refused.isEmpty()) {
            if (qEnvironmentVariable("KRN_NO_DIALOGS") != QLatin1String("1"))
                std::fprintf(stderr, "krn-control: %s\n", qPrintable(refused));
            return StartupFailed(app, refused);
        }
    Store::setCurrent(opened.store.get());

    SharedState shared;
    shared.LinkMode = opened.store->startup().LinkMode;
    shared.serialDevices = serialDevices(arguments);
    BenchEvents events;
    shared.events = &events;

    // Every reading and event goes to the recording unless it is switched off.
    const RecordOptions recording =
        ReadRecordOptions(arguments, QProcessEnvironment::systemEnvironment(), location.folder);
    if (!recording.error.isEmpty()) {
        std::fprintf(stderr, "krn-control: %s\n", qPrintable(recording.error));
        return 2;
    }
    std::unique_ptr<Recorder> recorder;
    std::unique_ptr<PgUploader> uploader;
    if (recording.enabled) {
        recorder = std::make_unique<Recorder>(RecorderSettings{recording.folder, recording.bench, recording.retention});
        recorder->attach(&events);
        if (!recording.url.isEmpty())
            uploader = std::make_unique<PgUploader>(recording.url, recording.folder, recording.bench, recorder.get());
    }

    MDIFrm window(*opened.store, shared);
    window.setRecordingFolder(recording.folder);
    if (recorder) {
        QObject::connect(recorder.get(), &Recorder::problemChanged, &window, &MDIFrm::showRecordingProblem);
        QObject::connect(recorder.get(), &Recorder::notice, &window,
                         [&window](const QString& text) {
                             std::fprintf(stderr, "krn-control: recording: %s\n", qPrintable(text));
                             window.statusBar()->show();
                             window.statusBar()->showMessage(text, 60000);
                         });
        if (uploader)
            QObject::connect(uploader.get(), &PgUploader::problemChanged, &window, &MDIFrm::showRecordingProblem);
    }
    // A remote interface asked for but not to be had ends start-up: the
    // operator asked for it.
    QString remoteError;
    const std::optional<RemoteOptions> remoteOptions =
        ReadRemoteOptions(arguments, QProcessEnvironment::systemEnvironment(), opened.store->sys(),
                          QHostInfo::localHostName(), &remoteError);
    if (!remoteOptions) {
        std::fprintf(stderr, "krn-control: %s\n", qPrintable(remoteError));
        return 2;
    }
    RemoteWiring remote(window, *opened.store, &events, *remoteOptions);
    if (recording.enabled)
        remote.setRecordFolder(recording.folder);
    if (!remote.start(&remoteError)) {
        std::fprintf(stderr, "krn-control: %s\n", qPrintable(remoteError));
        return 2;
    }
    ProgramWiring programs(window, remote.bench(), &events, location.folder,
                           recording.enabled ? recording.folder : QString());
    // SIGINT and SIGTERM close the main window as the operator would, so the
    // consoles run their shut-down.
    CloseOnTerminationSignals(&window);
    window.show();
    events.reportEvent(QString(), QStringLiteral("program_start"),
                       QStringLiteral("version=%1.%2.%3").arg(KRN_VERSION_MAJOR).arg(KRN_VERSION_MINOR).arg(KRN_VERSION_PATCH));
    // Whoever started the program (a script, a test) waits for this line.
    std::printf("ready\n");
    std::fflush(stdout);
    const int rc = app.exec();
    events.reportEvent(QString(), QStringLiteral("program_stop"), QStringLiteral("exit=%1").arg(rc));
    int exitCode = rc;
    if (recorder) {
        if (const QString lost = recorder->stop(); !lost.isEmpty()) {
            std::fprintf(stderr, "krn-control: recording: %s\n", qPrintable(lost));
            if (exitCode == 0)
                exitCode = 1;
        }
    }
    if (uploader)
        uploader->stop();
    shared.events = nullptr;
    Store::setCurrent(nullptr);
    return exitCode;
}
