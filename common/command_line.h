#pragma once
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

// The programs' one command-line parser. Each program names its options once
// (name, value name, help text); the same table parses the arguments, writes
// --help (and the man page made from it) and refuses what it does not know.
//
//   --name VALUE and --name=VALUE; a flag takes no value; -x for an option
//   with a short name; "--" ends the options. --help (-h) and --version are
//   every program's. Repeated options are kept in order: a reader takes the
//   last, or all of them for a repeatable one.
class CommandLine {
public:
    struct Option {
        QString name;       // without the dashes: "store-dir"
        QString valueName;  // "DIR"; empty for a flag
        QString help;       // a paragraph, wrapped to the help's width
        QChar shortName;    // 'o' for -o; none by default
        // The value may be left out: "--name", "--name VALUE" (a VALUE not
        // starting with "--") or "--name=VALUE".
        bool optionalValue = false;
    };

    struct Parsed {
        // (name, value) in the order given; a flag's value is empty.
        QList<QPair<QString, QString>> options;
        QStringList positional;
        bool help = false;
        bool version = false;
        // Why the arguments are refused; empty when they are fine.
        QString error;

        bool isSet(const QString& name) const;
        // The last value given, or `fallback` when none was.
        QString value(const QString& name, const QString& fallback = QString()) const;
        QStringList values(const QString& name) const;
    };

    // `usage` is the text after "Usage: " (more lines for more forms);
    // `about` says in a line or two what the program does.
    CommandLine(QString program, QString usage, QString about);

    CommandLine& flag(const QString& name, const QString& help);
    CommandLine& value(const QString& name, const QString& valueName, const QString& help, QChar shortName = {});
    // An option whose value may be left out (an empty value then).
    CommandLine& optionalValue(const QString& name, const QString& valueName, const QString& help);
    // Words that are not options (a command, a folder); refused otherwise.
    CommandLine& takesArguments();
    // A titled block after the options: "Environment", "Exit status", ...
    CommandLine& section(const QString& title, const QString& text);

    // Parses `arguments` from index `from` (1 skips the program's name).
    Parsed parse(const QStringList& arguments, int from = 1) const;

    QString helpText() const;
    QString versionText() const;
    // The names of the options that take no value.
    QStringList flagNames() const;
    const QList<Option>& options() const { return options_; }

    // --help and --version print their text to stdout (exit 0); refused
    // arguments print the reason and a pointer to --help to stderr (exit 2).
    // Empty when the program goes on.
    std::optional<int> finish(const Parsed& parsed) const;
    // Prints "program: why" and the pointer to --help to stderr; returns 2.
    int refuse(const QString& why) const;

    // The program's version, "1.0.0".
    static QString version();

private:
    const Option* find(const QString& name) const;
    const Option* findShort(QChar shortName) const;

    QString program_;
    QString usage_;
    QString about_;
    QList<Option> options_;
    QList<QPair<QString, QString>> sections_;
    bool takesArguments_ = false;
};
