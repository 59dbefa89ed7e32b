#pragma once
// A PostgreSQL 15 server of the test's own: initdb and pg_ctl in a
// temporary folder, on a free loopback port, run as an unprivileged user
// (the server refuses to run as root).
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <unistd.h>

class PgServer {
public:
    static QString binDir() { return QStringLiteral("/usr/lib/postgresql/15/bin"); }
    static bool installed() { return QFile::exists(binDir() + QStringLiteral("/initdb")); }
    // In CI (CI=true, or KRN_REQUIRE_POSTGRES=1 from .ci/run) a missing
    // server fails the test: a skip there would hide a broken set-up.
    static bool required()
    {
        return qEnvironmentVariable("CI") == QLatin1String("true") || qEnvironmentVariable("KRN_REQUIRE_POSTGRES") == QLatin1String("1");
    }

    QTemporaryDir dir;
    quint16 port = 0;
    QString log;

    QString url(const QString& password = {}) const
    {
        return QStringLiteral("postgresql://krn%1@127.0.0.1:%2/postgres")
            .arg(password.isEmpty() ? QString() : QLatin1Char(':') + password)
            .arg(port);
    }

    bool init()
    {
        // The unprivileged user must be able to enter and write the folder.
        QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7777));
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0))
            return false;
        port = probe.serverPort();
        probe.close();
        return run(QStringLiteral("initdb"), {QStringLiteral("-D"), data(), QStringLiteral("-A"), QStringLiteral("trust"),
                                              QStringLiteral("-U"), QStringLiteral("krn"), QStringLiteral("-E"),
                                              QStringLiteral("UTF8"), QStringLiteral("--no-sync")});
    }

    bool start()
    {
        return run(QStringLiteral("pg_ctl"),
                   {QStringLiteral("-D"), data(), QStringLiteral("-l"), dir.filePath(QStringLiteral("server.log")),
                    QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("30"), QStringLiteral("-o"),
                    QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off").arg(port).arg(dir.path()),
                    QStringLiteral("start")});
    }

    bool stop()
    {
        return run(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), data(), QStringLiteral("-m"), QStringLiteral("fast"),
                                              QStringLiteral("-w"), QStringLiteral("stop")});
    }

    ~PgServer()
    {
        if (QFile::exists(data() + QStringLiteral("/postmaster.pid")))
            stop();
    }

private:
    QString data() const { return dir.filePath(QStringLiteral("data")); }

    bool run(const QString& tool, const QStringList& args)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        const QString program = QDir(binDir()).filePath(tool);
        if (geteuid() == 0)
            p.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--"), program} + args);
        else
            p.start(program, args);
        const bool done = p.waitForFinished(60000);
        log += QString::fromLocal8Bit(p.readAll());
        return done && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
};
