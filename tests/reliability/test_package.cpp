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
                             "./usr/share/doc/krn-control/docs/images/multi_digits.png"})
        QVERIFY2(contents->contains(path), path);
    const std::optional<QByteArray> control = Run(dpkgDeb, {QStringLiteral("-f"), deb}, 30000);
    QVERIFY(control);
    QVERIFY2(control->contains("Package: krn-control"), control->constData());
    QVERIFY2(control->contains("Depends:"), control->constData());

    const QString root = work.filePath(QStringLiteral("root"));
    QVERIFY(Run(dpkg, {QStringLiteral("-x"), deb, root}, 60000));
    const QString program = root + QStringLiteral("/usr/bin/krn-control");
    QVERIFY(QFileInfo(program).isExecutable());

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
