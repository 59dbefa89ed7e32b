// The shared parser: both spellings of a value, short names, repeats in
// order, "--" and every refusal, with the help text drawn from one table.
#include <QTest>

#include "common/command_line.h"

namespace {
CommandLine sample(bool arguments)
{
    CommandLine line(QStringLiteral("prog"), QStringLiteral("prog [options] DIR"), QStringLiteral("Does things."));
    line.value(QStringLiteral("store-dir"), QStringLiteral("DIR"), QStringLiteral("folder"))
        .value(QStringLiteral("output"), QStringLiteral("FILE"), QStringLiteral("file"), QLatin1Char('o'))
        .flag(QStringLiteral("no-record"), QStringLiteral("off"))
        .optionalValue(QStringLiteral("discovery"), QStringLiteral("PREFIX"), QStringLiteral("maybe"));
    if (arguments)
        line.takesArguments();
    return line;
}

// name=value pairs and positionals as one text, so a table row reads plainly.
QString shown(const CommandLine::Parsed& p)
{
    QStringList parts;
    for (const auto& [name, value] : p.options)
        parts << name + QLatin1Char('=') + value;
    for (const QString& word : p.positional)
        parts << QLatin1Char('[') + word + QLatin1Char(']');
    if (p.help)
        parts << QStringLiteral("help");
    if (p.version)
        parts << QStringLiteral("version");
    return parts.join(QLatin1Char(' '));
}
} // namespace

class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void parse_data()
    {
        QTest::addColumn<bool>("arguments");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("parsed");
        QTest::addColumn<QString>("error");
        QTest::newRow("value after") << false << QStringList{"--store-dir", "/d e"} << "store-dir=/d e" << "";
        QTest::newRow("value joined") << false << QStringList{"--store-dir=/d=e"} << "store-dir=/d=e" << "";
        QTest::newRow("empty joined value") << false << QStringList{"--store-dir="} << "store-dir=" << "";
        QTest::newRow("value that looks like an option")
            << false << QStringList{"--store-dir", "--no-record"} << "store-dir=--no-record" << "";
        QTest::newRow("repeats in order") << false << QStringList{"--output", "a", "-o", "b", "--no-record", "--output=c"}
                                          << "output=a output=b no-record= output=c" << "";
        QTest::newRow("optional value given") << false << QStringList{"--discovery", "ha", "--no-record"}
                                              << "discovery=ha no-record=" << "";
        QTest::newRow("optional value left out") << false << QStringList{"--discovery", "--no-record"}
                                                 << "discovery= no-record=" << "";
        QTest::newRow("optional value last") << false << QStringList{"--discovery"} << "discovery=" << "";
        QTest::newRow("optional value joined") << false << QStringList{"--discovery=x"} << "discovery=x" << "";
        QTest::newRow("help and version") << false << QStringList{"-h", "--version"} << "help version" << "";
        QTest::newRow("words kept") << true << QStringList{"info", "-", "--no-record", "DIR"}
                                    << "no-record= [info] [-] [DIR]" << "";
        QTest::newRow("after --") << true << QStringList{"--", "--no-record"} << "[--no-record]" << "";
        QTest::newRow("misspelt") << false << QStringList{"--stor-dir", "x"} << "" << "unknown option --stor-dir";
        QTest::newRow("misspelt joined") << false << QStringList{"--stor-dir=x"} << "" << "unknown option --stor-dir";
        QTest::newRow("single dash long") << false << QStringList{"-store-dir"} << "" << "unknown option -store-dir";
        QTest::newRow("unknown short") << false << QStringList{"-x"} << "" << "unknown option -x";
        QTest::newRow("missing value") << false << QStringList{"--no-record", "--store-dir"} << ""
                                       << "--store-dir needs a value";
        QTest::newRow("flag with value") << false << QStringList{"--no-record=1"} << "" << "--no-record takes no value";
        QTest::newRow("stray word") << false << QStringList{"--no-record", "extra"} << ""
                                    << "unexpected argument \"extra\"";
        QTest::newRow("stray after --") << false << QStringList{"--", "x"} << "" << "unexpected argument \"x\"";
    }
    void parse()
    {
        QFETCH(bool, arguments);
        QFETCH(QStringList, args);
        QFETCH(QString, parsed);
        QFETCH(QString, error);
        const CommandLine::Parsed p = sample(arguments).parse(QStringList{QStringLiteral("prog")} + args);
        QCOMPARE(p.error, error);
        if (error.isEmpty())
            QCOMPARE(shown(p), parsed);
    }

    void readers()
    {
        const CommandLine::Parsed p =
            sample(false).parse({"prog", "--output", "a", "--no-record", "-o", "b"});
        QCOMPARE(p.value(QStringLiteral("output")), QStringLiteral("b"));
        QCOMPARE(p.values(QStringLiteral("output")), (QStringList{"a", "b"}));
        QCOMPARE(p.value(QStringLiteral("store-dir"), QStringLiteral("dflt")), QStringLiteral("dflt"));
        QVERIFY(p.isSet(QStringLiteral("no-record")));
        QVERIFY(!p.isSet(QStringLiteral("store-dir")));
    }

    // Every option once, long help wrapped under its own column, the
    // sections after the options.
    void help()
    {
        CommandLine line = sample(true);
        line.value(QStringLiteral("a-rather-long-option-name"), QStringLiteral("VALUE"),
                   QStringLiteral("a help text long enough that it has to be wrapped onto a second line "
                                  "and even a third one at the help's width"))
            .section(QStringLiteral("Environment"), QStringLiteral("X=1   does this"));
        const QString text = line.helpText();
        QVERIFY2(text.startsWith(QStringLiteral("Usage: prog [options] DIR\n\nDoes things.\n\nOptions:\n")), qPrintable(text));
        for (const char* option : {"--store-dir DIR", "-o, --output FILE", "--no-record", "--discovery [PREFIX]", "-h, --help", "--version",
                                   "--a-rather-long-option-name VALUE"})
            QCOMPARE(text.count(QLatin1String(option)), 1);
        QVERIFY(text.endsWith(QStringLiteral("\nEnvironment:\n  X=1   does this\n")));
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (const QString& l : lines)
            QVERIFY2(l.size() <= 79, qPrintable(l));
        const qsizetype at = lines.indexOf(QStringLiteral("  --a-rather-long-option-name VALUE"));
        QVERIFY2(at > 0, qPrintable(text));
        for (int k = 1; k <= 2; ++k)
            QVERIFY2(lines[at + k].startsWith(QString(26, QLatin1Char(' '))) && lines[at + k].at(26) != QLatin1Char(' '),
                     qPrintable(lines[at + k]));
        QCOMPARE(line.versionText(), QStringLiteral("prog ") + CommandLine::version() + QLatin1Char('\n'));
        QVERIFY(line.flagNames().contains(QStringLiteral("no-record")));
        QVERIFY(!line.flagNames().contains(QStringLiteral("output")));
    }
};

QTEST_APPLESS_MAIN(TestCommandLine)
#include "test_command_line.moc"
