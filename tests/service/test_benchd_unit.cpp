// The packaged systemd units of the bench service, user and system
// variants: systemd-analyze finds nothing wrong in them (aimed at the built
// program), and each is a notify service with a watchdog that is restarted
// on failure.
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

class TestBenchdUnit : public QObject {
    Q_OBJECT
private slots:
    void unitVerifies_data()
    {
        QTest::addColumn<QString>("variant");
        QTest::newRow("user") << QStringLiteral("user");
        QTest::newRow("system") << QStringLiteral("system");
    }

    void unitVerifies()
    {
        QFETCH(QString, variant);
        QFile unit(QStringLiteral(KRN_SOURCE_DIR "/packaging/systemd/%1/krn-bench.service").arg(variant));
        QVERIFY(unit.open(QIODevice::ReadOnly));
        QByteArray text = unit.readAll();
        for (const char* line : {"Type=notify\n", "Restart=on-failure\n", "\nWatchdogSec=", "ExecStart=/usr/bin/krn-benchd"})
            QVERIFY2(text.contains(line), line);

        const QString analyze = QStandardPaths::findExecutable(QStringLiteral("systemd-analyze"));
        if (analyze.isEmpty())
            QSKIP("systemd-analyze is not installed");
        // The installed program's path is not there in a build: the copy
        // names the built one.
        text.replace("/usr/bin/krn-benchd", KRN_BENCHD);
        QTemporaryDir dir;
        const QString copy = dir.filePath(QStringLiteral("krn-bench.service"));
        QFile out(copy);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(text);
        out.close();
        // A user manager is not always there to ask (no session); the system
        // mode checks the same directives.
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(analyze, {QStringLiteral("verify"), QStringLiteral("--man=no"), copy});
        QVERIFY(p.waitForFinished(20000));
        const QByteArray said = p.readAll();
        QVERIFY2(p.exitCode() == 0 && !said.contains("krn-bench.service"), said.constData());
    }
};

QTEST_GUILESS_MAIN(TestBenchdUnit)
#include "test_benchd_unit.moc"
