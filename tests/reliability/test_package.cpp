// The Debian package: cpack builds it from this build folder, dpkg -x
// installs it into a temporary root, and the program starts from there on
// the offscreen platform and ends on SIGTERM. Also the store folder rule of an
// installed program (it never writes beside itself).
#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

#include "store/store.h"
#include "tests/ready_line.h"
#include "store/store_location.h"

namespace {

// Runs a tool to its end; its standard output, or nothing on failure.
std::optional<QByteArray> Run(const QString& program, const QStringList& arguments, int timeoutMs,
                              const QString& workingDir = QString())
{
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    if (!workingDir.isEmpty())
        p.setWorkingDirectory(workingDir);
    p.start(program, arguments);
    if (!p.waitForFinished(timeoutMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning("%s failed: %s\n%s", qPrintable(program), p.readAllStandardOutput().right(2000).constData(),
                 p.readAllStandardError().right(2000).constData());
        p.kill();
        p.waitForFinished(1000);
        return std::nullopt;
    }
    return p.readAllStandardOutput();
}

// Starts the installed program, waits until it is ready and its store file
// exists, then ends it with SIGTERM. Returns an error
// text, empty when all went well.
QString StartAndTerminate(const QString& program, const QStringList& arguments, const QProcessEnvironment& env,
                          const QString& storeFile)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    if (!p.waitForStarted(5000))
        return QStringLiteral("did not start: ") + p.errorString();
    if (!WaitForReady(p))
        return p.state() != QProcess::Running ? QStringLiteral("ended by itself: ") + QString::fromLocal8Bit(p.readAll())
                                              : QStringLiteral("never ready");
    if (!QFileInfo::exists(storeFile))
        return QStringLiteral("no store file at ") + storeFile;
    ::kill(pid_t(p.processId()), SIGTERM);
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished(2000);
        return QStringLiteral("did not end on SIGTERM");
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("ended with %1: %2").arg(p.exitCode()).arg(QString::fromLocal8Bit(p.readAll()));
    return QString();
}

// lintian on the built package: no error or warning, and none of the
// hardening and unit tags the package once had (infos). What lintian still
// says is explained in packaging/debian/lintian-overrides. Returns what it
// found, empty when nothing.
[[maybe_unused]] QString LintianFindings(const QString& deb)
{
    const QString lintian = QStandardPaths::findExecutable(QStringLiteral("lintian"));
    if (lintian.isEmpty())
        return QStringLiteral("lintian is not installed (tools/ensure_packages.sh installs it)");
    QProcess p;
    p.start(lintian, {QStringLiteral("--info"), QStringLiteral("--display-info"), deb});
    if (!p.waitForFinished(600000)) {
        p.kill();
        p.waitForFinished(2000);
        return QStringLiteral("lintian did not finish");
    }
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    qInfo("lintian:\n%s", qPrintable(out));
    static const QStringList namedInfos{QStringLiteral("hardening-no-bindnow"),
                                        QStringLiteral("hardening-no-fortify-functions"),
                                        QStringLiteral("systemd-service-file-missing-documentation-key")};
    QStringList found;
    for (const QString& line : out.split(QLatin1Char('\n'))) {
        const bool named = std::any_of(namedInfos.begin(), namedInfos.end(),
                                       [&](const QString& tag) { return line.contains(tag); });
        if (line.startsWith(QLatin1String("E: ")) || line.startsWith(QLatin1String("W: ")) || named)
            found << line;
    }
    return found.join(QLatin1Char('\n'));
}

// systemd-analyze verify on a unit of the package (its ExecStart pointed at
// the unpacked program, its man page looked up in the unpacked root), and
// for the system unit systemd-analyze security under a ceiling. Returns
// what went wrong, empty when nothing.
[[maybe_unused]] QString UnitFindings(const QString& root, const QString& kind, const QString& work)
{
    const QString analyze = QStandardPaths::findExecutable(QStringLiteral("systemd-analyze"));
    if (analyze.isEmpty())
        return QStringLiteral("systemd-analyze is not installed (package systemd)");
    QFile unit(root + QStringLiteral("/usr/lib/systemd/") + kind + QStringLiteral("/krn-bench.service"));
    if (!unit.open(QIODevice::ReadOnly))
        return unit.fileName() + QStringLiteral(": not in the package");
    QByteArray text = unit.readAll();
    text.replace("/usr/bin/krn-benchd", QFile::encodeName(root + QStringLiteral("/usr/bin/krn-benchd")));
    const QString folder = work + u'/' + kind;
    const QString runtime = work + QStringLiteral("/runtime");
    QDir().mkpath(folder);
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile copy(folder + QStringLiteral("/krn-bench.service"));
    if (!copy.open(QIODevice::WriteOnly) || copy.write(text) != text.size())
        return copy.fileName() + QStringLiteral(": cannot write");
    copy.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MANPATH"), root + QStringLiteral("/usr/share/man"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    auto run = [&](const QStringList& args) -> QString {
        QProcess p;
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(analyze, args);
        if (!p.waitForFinished(120000)) {
            p.kill();
            p.waitForFinished(2000);
            return QStringLiteral("systemd-analyze did not finish");
        }
        const QString out = QString::fromLocal8Bit(p.readAll());
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return QStringLiteral("systemd-analyze %1: exit %2\n%3").arg(args.join(u' ')).arg(p.exitCode()).arg(out);
        return args.first() == QLatin1String("verify") ? out.trimmed() : QString();
    };
    QStringList verify{QStringLiteral("verify")};
    if (kind == QLatin1String("user"))
        verify << QStringLiteral("--user");
    QString problem = run(verify << copy.fileName());
    // The sandbox a network-facing service is expected to have: the
    // exposure systemd rates stays low (19 of 100, "1.9 OK", when written).
    if (problem.isEmpty() && kind == QLatin1String("system"))
        problem = run({QStringLiteral("security"), QStringLiteral("--offline=yes"), QStringLiteral("--threshold=25"),
                       copy.fileName()});
    return problem;
}

} // namespace

class TestPackage : public QObject {
    Q_OBJECT
private slots:
    void storeFolderRule_data();
    void storeFolderRule();
    void debInstallsAndRuns();
};

void TestPackage::storeFolderRule_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("envDir");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("inUserData");
    const QStringList none{QStringLiteral("krn-control")};
    QTest::newRow("program in a build folder") << none << QString() << false << "/opt/krn" << false;
    QTest::newRow("installed: user data folder") << none << QString() << true << "/home/u/.local/share/KRN Control"
                                                 << true;
    QTest::newRow("--store-dir first") << QStringList{QStringLiteral("krn-control"), QStringLiteral("--store-dir"),
                                                      QStringLiteral("/srv/bench")}
                                       << QString() << true << "/srv/bench" << false;
    QTest::newRow("KRN_STORE_DIR next") << none << "/srv/env" << true << "/srv/env" << false;
}

void TestPackage::storeFolderRule()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, envDir);
    QFETCH(bool, installed);
    QFETCH(QString, folder);
    QFETCH(bool, inUserData);
    QProcessEnvironment env;
    if (!envDir.isEmpty())
        env.insert(QStringLiteral("KRN_STORE_DIR"), envDir);
    QStringList asked;
    const StoreLocation location = ResolveStoreLocation(
        arguments, env, QStringLiteral("/opt/krn"), QStringLiteral("/home/u/.local/share/KRN Control"),
        [&](const QString& dir) {
            asked << dir;
            return installed;
        });
    QCOMPARE(location.folder, folder);
    QCOMPARE(location.inUserDataFolder, inUserData);
    // Only the program's own folder is ever judged.
    for (const QString& dir : asked)
        QCOMPARE(dir, QStringLiteral("/opt/krn"));
}

void TestPackage::debInstallsAndRuns()
{
    const QString dpkgDeb = QStandardPaths::findExecutable(QStringLiteral("dpkg-deb"));
    const QString dpkg = QStandardPaths::findExecutable(QStringLiteral("dpkg"));
    const QString cpack = QStandardPaths::findExecutable(QStringLiteral("cpack"));
    if (dpkgDeb.isEmpty() || dpkg.isEmpty() || cpack.isEmpty())
        QSKIP("dpkg-deb, dpkg or cpack is not installed");

    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString out = work.filePath(QStringLiteral("pkg"));
    QVERIFY(Run(cpack, {QStringLiteral("--config"), QStringLiteral(KRN_CPACK_CONFIG), QStringLiteral("-B"), out},
                240000, work.path()));
    QDirIterator debs(out, {QStringLiteral("*.deb")}, QDir::Files);
    QVERIFY2(debs.hasNext(), "cpack made no .deb");
    const QString deb = debs.next();

    const std::optional<QByteArray> contents = Run(dpkgDeb, {QStringLiteral("-c"), deb}, 30000);
    QVERIFY(contents);
    qInfo("%s\n%s", qPrintable(QFileInfo(deb).fileName()), contents->constData());
    for (const char* path : {"./usr/bin/krn-control", "./usr/bin/krn-supply-sim",
                             "./usr/share/applications/krn-control.desktop",
                             "./usr/share/icons/hicolor/scalable/apps/krn-control.svg",
                             "./usr/share/doc/krn-control/README.md",
                             "./usr/share/doc/krn-control/docs/user-guide.md",
                             "./usr/share/doc/krn-control/docs/images/multi_digits.png",
                             "./usr/share/doc/krn-control/copyright", "./usr/share/doc/krn-control/changelog.gz"})
        QVERIFY2(contents->contains(path), path);
#ifndef KRN_SANITIZED_BUILD
    // A sanitizer build makes no man pages (help2man would run the
    // instrumented programs) and is no release package for lintian.
    for (const char* path : {"./usr/share/man/man1/krn-control.1.gz", "./usr/share/man/man1/krn-benchd.1.gz",
                             "./usr/share/man/man1/krn-record.1.gz", "./usr/share/man/man1/krn-supply-sim.1.gz"})
        QVERIFY2(contents->contains(path), path);
#endif
    const std::optional<QByteArray> control = Run(dpkgDeb, {QStringLiteral("-f"), deb}, 30000);
    QVERIFY(control);
    QVERIFY2(control->contains("Package: krn-control"), control->constData());
    QVERIFY2(control->contains("Depends:"), control->constData());

    const QString root = work.filePath(QStringLiteral("root"));
    QVERIFY(Run(dpkg, {QStringLiteral("-x"), deb, root}, 60000));
    const QString program = root + QStringLiteral("/usr/bin/krn-control");
    QVERIFY(QFileInfo(program).isExecutable());

#ifndef KRN_SANITIZED_BUILD
    // The release package only: the units' Documentation= names the man
    // pages a sanitizer build does not make.
    const QString lint = LintianFindings(deb);
    QVERIFY2(lint.isEmpty(), qPrintable(lint));
    for (const QString& kind : {QStringLiteral("system"), QStringLiteral("user")}) {
        const QString unitProblem = UnitFindings(root, kind, work.path());
        QVERIFY2(unitProblem.isEmpty(), qPrintable(kind + QStringLiteral(" unit: ") + unitProblem));
    }
#endif

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("KRN_NO_DIALOGS"), QStringLiteral("1"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), work.filePath(QStringLiteral("data")));
    env.remove(QStringLiteral("KRN_STORE_DIR"));

    // A store folder given by the environment.
    const QString storeDir = work.filePath(QStringLiteral("store"));
    QVERIFY(QDir().mkpath(storeDir));
    QProcessEnvironment withDir = env;
    withDir.insert(QStringLiteral("KRN_STORE_DIR"), storeDir);
    QString error = StartAndTerminate(program, {}, withDir, storeDir + u'/' + QLatin1String(StoreFileName));
    QVERIFY2(error.isEmpty(), qPrintable(error));

    // None given: the program is installed, so the store goes to the
    // user's data folder, also for root, who could write beside it.
    const QString rootDataHome = work.filePath(QStringLiteral("root-data"));
    QVERIFY(QDir().mkpath(rootDataHome));
    {
        QProcessEnvironment asIs = env;
        asIs.insert(QStringLiteral("XDG_DATA_HOME"), rootDataHome);
        error = StartAndTerminate(program, {}, asIs,
                                  rootDataHome + QStringLiteral("/KRN Control/") + QLatin1String(StoreFileName));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(!QFileInfo::exists(root + QStringLiteral("/usr/bin/") + QLatin1String(StoreFileName)));
        QVERIFY(!QFileInfo::exists(root + QStringLiteral("/usr/bin/recordings")));
    }
    // And for a user who may not write there ("nobody" when run as root;
    // setpriv execs the program: same process).
    const QString dataHome = work.filePath(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(dataHome));
    QString runner = program;
    QStringList runnerArgs;
    if (::geteuid() == 0) {
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (setpriv.isEmpty())
            QSKIP("running as root without setpriv: the read-only program folder cannot be shown");
        runner = setpriv;
        runnerArgs = {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
                      program};
        QVERIFY(::chmod(QFile::encodeName(work.path()).constData(), 0755) == 0);
        QVERIFY(::chmod(QFile::encodeName(dataHome).constData(), 0777) == 0);
    }
    env.insert(QStringLiteral("HOME"), dataHome);
    const QString dataStore = dataHome + QStringLiteral("/KRN Control/") + QLatin1String(StoreFileName);
    error = StartAndTerminate(runner, runnerArgs, env, dataStore);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(!QFileInfo::exists(root + QStringLiteral("/usr/bin/") + QLatin1String(StoreFileName)));
}

QTEST_MAIN(TestPackage)
#include "test_package.moc"
