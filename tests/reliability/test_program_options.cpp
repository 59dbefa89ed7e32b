// Each program's --help is the reference in docs/command-line.md word for
// word, names every option once, and --version and refused arguments end
// with the documented exit codes.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {
struct Ran {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Ran run(const QString& program, const QStringList& args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("KRN_NO_DIALOGS"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

// The fenced block under "## <program>" of the reference.
QString documented(const QString& program)
{
    QFile f(QStringLiteral(KRN_COMMAND_LINE_DOC));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    const QString doc = QString::fromUtf8(f.readAll());
    const qsizetype heading = doc.indexOf(QStringLiteral("\n## ") + program + QLatin1Char('\n'));
    if (heading < 0)
        return QString();
    const QString fence = QStringLiteral("```text\n");
    const qsizetype start = doc.indexOf(fence, heading);
    const qsizetype end = doc.indexOf(QStringLiteral("\n```"), start);
    if (start < 0 || end < 0)
        return QString();
    return doc.mid(start + fence.size(), end + 1 - start - fence.size());
}

void addPrograms()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("path");
    QTest::newRow("krn-control") << "krn-control" << KRN_CONTROL_BIN;
    QTest::newRow("krn-benchd") << "krn-benchd" << KRN_BENCHD_BIN;
    QTest::newRow("krn-record") << "krn-record" << KRN_RECORD_BIN;
    QTest::newRow("krn-supply-sim") << "krn-supply-sim" << KRN_SUPPLY_SIM_BIN;
}
} // namespace

class TestProgramOptions : public QObject {
    Q_OBJECT
private slots:
    void helpIsTheReference_data() { addPrograms(); }
    void helpIsTheReference()
    {
        QFETCH(QString, program);
        QFETCH(QString, path);
        const Ran help = run(path, {QStringLiteral("--help")});
        QCOMPARE(help.exitCode, 0);
        const QString text = QString::fromLocal8Bit(help.out);
        const QString reference = documented(program);
        QVERIFY2(!reference.isEmpty(), qPrintable(program + QStringLiteral(": no block in docs/command-line.md")));
        QCOMPARE(text, reference);
        // Each option has one line of its own.
        static const QRegularExpression optionLine(QStringLiteral("^  (?:-\\w, )?--([a-z][a-z0-9-]*)"),
                                                   QRegularExpression::MultilineOption);
        QStringList names;
        for (auto m = optionLine.globalMatch(text); m.hasNext();)
            names << m.next().captured(1);
        QVERIFY(names.contains(QStringLiteral("help")));
        QVERIFY(names.contains(QStringLiteral("version")));
        for (const QString& name : names)
            QVERIFY2(names.count(name) == 1, qPrintable(QStringLiteral("--") + name + QStringLiteral(" listed twice")));
        // -h says the same.
        QCOMPARE(run(path, {QStringLiteral("-h")}).out, help.out);
    }

    void version_data() { addPrograms(); }
    void version()
    {
        QFETCH(QString, program);
        QFETCH(QString, path);
        const Ran v = run(path, {QStringLiteral("--version")});
        QCOMPARE(v.exitCode, 0);
        QVERIFY2(QRegularExpression(QStringLiteral("^%1 \\d+\\.\\d+\\.\\d+\\n$").arg(program))
                     .match(QString::fromLocal8Bit(v.out))
                     .hasMatch(),
                 v.out.constData());
    }

    // Refused before anything is opened or made: exit 2, the reason on
    // stderr naming the argument, nothing written into the store folder
    // (STORE, where krn-control and krn-benchd would open their store).
    void refusals_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("named");
        QTest::newRow("krn-control misspelt") << KRN_CONTROL_BIN << QStringList{"--stor-dir", "STORE"} << "--stor-dir";
        QTest::newRow("krn-control misspelt after the store")
            << KRN_CONTROL_BIN << QStringList{"--store-dir", "STORE", "--record-dri", "STORE"} << "--record-dri";
        QTest::newRow("krn-control stray word") << KRN_CONTROL_BIN << QStringList{"STORE"} << "STORE";
        QTest::newRow("krn-control missing value") << KRN_CONTROL_BIN << QStringList{"--store-dir", "STORE", "--record-dir"}
                                                   << "--record-dir";
        QTest::newRow("krn-control flag with value") << KRN_CONTROL_BIN << QStringList{"--store-dir", "STORE", "--no-record=1"}
                                                     << "--no-record";
        QTest::newRow("krn-control with --help") << KRN_CONTROL_BIN << QStringList{"--help", "--bogus"} << "--bogus";
        QTest::newRow("krn-benchd unknown") << KRN_BENCHD_BIN << QStringList{"--store-dir", "STORE", "--bogus"} << "--bogus";
        QTest::newRow("krn-record unknown") << KRN_RECORD_BIN << QStringList{"export", "STORE", "--format", "xls"}
                                            << "--format";
        QTest::newRow("krn-record option of another command")
            << KRN_RECORD_BIN << QStringList{"info", "STORE", "--events"} << "--events";
        QTest::newRow("krn-supply-sim unknown") << KRN_SUPPLY_SIM_BIN << QStringList{"--udp", "127.0.0.1:0", "--bogus"}
                                                << "--bogus";
        QTest::newRow("krn-supply-sim missing value") << KRN_SUPPLY_SIM_BIN << QStringList{"--udp"} << "--udp";
    }
    void refusals()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, args);
        QFETCH(QString, named);
        QTemporaryDir store;
        args.replaceInStrings(QStringLiteral("STORE"), store.path());
        named.replace(QStringLiteral("STORE"), store.path());
        const Ran r = run(path, args);
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains(named.toLocal8Bit()), r.err.constData());
        QVERIFY2(r.out.isEmpty(), r.out.constData());
        QVERIFY(QDir(store.path()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestProgramOptions)
#include "test_program_options.moc"
