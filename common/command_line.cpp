#include "common/command_line.h"

#include <cstdio>

#ifndef KRN_VERSION_TEXT
#define KRN_VERSION_TEXT "0.0.0"
#endif

namespace {
// Help lines start their text in this column and end before the last.
constexpr int HelpColumn = 26;
constexpr int LastColumn = 79;

// Breaks `text` at spaces into lines that fit `width`.
QStringList wrapped(const QString& text, int width)
{
    QStringList out;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        QString current;
        for (const QString& word : line.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (!current.isEmpty() && current.size() + 1 + word.size() > width) {
                out << current;
                current.clear();
            }
            current += (current.isEmpty() ? QString() : QStringLiteral(" ")) + word;
        }
        out << current;
    }
    return out;
}

QString optionForm(const CommandLine::Option& o)
{
    QString shown = o.shortName.isNull() ? QStringLiteral("  --") + o.name
                                        : QStringLiteral("  -%1, --%2").arg(o.shortName, o.name);
    if (!o.valueName.isEmpty())
        shown += o.optionalValue ? QStringLiteral(" [%1]").arg(o.valueName) : QLatin1Char(' ') + o.valueName;
    return shown;
}
} // namespace

bool CommandLine::Parsed::isSet(const QString& name) const
{
    for (const auto& [n, v] : options)
        if (n == name)
            return true;
    return false;
}

QString CommandLine::Parsed::value(const QString& name, const QString& fallback) const
{
    for (qsizetype i = options.size() - 1; i >= 0; --i)
        if (options[i].first == name)
            return options[i].second;
    return fallback;
}

QStringList CommandLine::Parsed::values(const QString& name) const
{
    QStringList out;
    for (const auto& [n, v] : options)
        if (n == name)
            out << v;
    return out;
}

CommandLine::CommandLine(QString program, QString usage, QString about)
    : program_(std::move(program)), usage_(std::move(usage)), about_(std::move(about))
{
}

CommandLine& CommandLine::flag(const QString& name, const QString& help)
{
    options_.append({name, QString(), help, QChar()});
    return *this;
}

CommandLine& CommandLine::value(const QString& name, const QString& valueName, const QString& help, QChar shortName)
{
    options_.append({name, valueName, help, shortName});
    return *this;
}

CommandLine& CommandLine::optionalValue(const QString& name, const QString& valueName, const QString& help)
{
    options_.append({name, valueName, help, QChar(), true});
    return *this;
}

CommandLine& CommandLine::takesArguments()
{
    takesArguments_ = true;
    return *this;
}

CommandLine& CommandLine::section(const QString& title, const QString& text)
{
    sections_.append({title, text});
    return *this;
}

const CommandLine::Option* CommandLine::find(const QString& name) const
{
    for (const Option& o : options_)
        if (o.name == name)
            return &o;
    return nullptr;
}

const CommandLine::Option* CommandLine::findShort(QChar shortName) const
{
    for (const Option& o : options_)
        if (!o.shortName.isNull() && o.shortName == shortName)
            return &o;
    return nullptr;
}

CommandLine::Parsed CommandLine::parse(const QStringList& args, int from) const
{
    Parsed p;
    bool optionsEnd = false;
    for (qsizetype i = from; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (optionsEnd || arg == QLatin1String("-") || !arg.startsWith(QLatin1Char('-'))) {
            if (!takesArguments_) {
                p.error = QStringLiteral("unexpected argument \"%1\"").arg(arg);
                return p;
            }
            p.positional << arg;
            continue;
        }
        if (arg == QLatin1String("--")) {
            optionsEnd = true;
            continue;
        }
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            p.help = true;
            continue;
        }
        if (arg == QLatin1String("--version")) {
            p.version = true;
            continue;
        }
        const Option* option = nullptr;
        QString shown = arg;
        QString value;
        bool inlineValue = false;
        if (arg.startsWith(QLatin1String("--"))) {
            QString name = arg.mid(2);
            const qsizetype eq = name.indexOf(QLatin1Char('='));
            if (eq >= 0) {
                inlineValue = true;
                value = name.mid(eq + 1);
                name.truncate(eq);
            }
            shown = QStringLiteral("--") + name;
            option = find(name);
        } else if (arg.size() == 2) {
            option = findShort(arg[1]);
        }
        if (!option) {
            p.error = QStringLiteral("unknown option %1").arg(shown);
            return p;
        }
        if (option->valueName.isEmpty()) {
            if (inlineValue) {
                p.error = QStringLiteral("%1 takes no value").arg(shown);
                return p;
            }
        } else if (!inlineValue && option->optionalValue) {
            if (i + 1 < args.size() && !args[i + 1].startsWith(QLatin1String("--")))
                value = args[++i];
        } else if (!inlineValue) {
            if (i + 1 >= args.size()) {
                p.error = QStringLiteral("%1 needs a value").arg(shown);
                return p;
            }
            value = args[++i];
        }
        p.options.append({option->name, value});
    }
    return p;
}

QString CommandLine::helpText() const
{
    QString text = QStringLiteral("Usage: ") + usage_ + QStringLiteral("\n\n") + about_ + QStringLiteral("\n\nOptions:\n");
    QList<Option> shown = options_;
    shown.append({QStringLiteral("help"), QString(), QStringLiteral("show this help and exit"), QLatin1Char('h')});
    shown.append({QStringLiteral("version"), QString(), QStringLiteral("show the version and exit"), QChar()});
    const QString indent(HelpColumn, QLatin1Char(' '));
    for (const Option& o : shown) {
        const QString shown = optionForm(o);
        QString paragraph = o.help;
        const QStringList lines = wrapped(paragraph.replace(QLatin1Char('\n'), QLatin1Char(' ')), LastColumn - HelpColumn);
        if (shown.size() + 2 <= HelpColumn)
            text += shown.leftJustified(HelpColumn) + lines.first() + QLatin1Char('\n');
        else
            text += shown + QLatin1Char('\n') + indent + lines.first() + QLatin1Char('\n');
        for (qsizetype k = 1; k < lines.size(); ++k)
            text += indent + lines[k] + QLatin1Char('\n');
    }
    for (const auto& [title, body] : sections_) {
        text += QLatin1Char('\n') + title + QStringLiteral(":\n");
        for (const QString& line : body.split(QLatin1Char('\n')))
            text += (line.isEmpty() ? QString() : QStringLiteral("  ") + line) + QLatin1Char('\n');
    }
    return text;
}

QString CommandLine::versionText() const
{
    return program_ + QLatin1Char(' ') + version() + QLatin1Char('\n');
}

QStringList CommandLine::flagNames() const
{
    QStringList names;
    for (const Option& o : options_)
        if (o.valueName.isEmpty())
            names << o.name;
    return names;
}

std::optional<int> CommandLine::finish(const Parsed& parsed) const
{
    if (!parsed.error.isEmpty())
        return refuse(parsed.error);
    if (parsed.help) {
        std::fputs(helpText().toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (parsed.version) {
        std::fputs(versionText().toLocal8Bit().constData(), stdout);
        return 0;
    }
    return std::nullopt;
}

int CommandLine::refuse(const QString& why) const
{
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for the options.\n", qPrintable(program_), qPrintable(why),
                 qPrintable(program_));
    return 2;
}

QString CommandLine::version()
{
    return QStringLiteral(KRN_VERSION_TEXT);
}
