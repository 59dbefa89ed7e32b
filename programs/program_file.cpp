#include "programs/program_file.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <cmath>

#include "common/json_lines.h"

namespace {

struct ConditionKey {
    const char* key;
    ProgramCondition condition;
};
constexpr ConditionKey kConditions[] = {
    {"voltage_above", ProgramCondition::VoltageAbove}, {"voltage_below", ProgramCondition::VoltageBelow},
    {"current_above", ProgramCondition::CurrentAbove}, {"current_below", ProgramCondition::CurrentBelow},
    {"power_above", ProgramCondition::PowerAbove},     {"power_below", ProgramCondition::PowerBelow},
};

// Reads one object's members into a program; the first fault wins.
class Reader {
public:
    explicit Reader(const JsonLines& lines) : lines_(lines) {}

    bool failed() const { return !error_.isEmpty(); }
    QString error() const { return error_; }

    void fail(const QString& path, const QString& prefix, const QString& reason)
    {
        if (failed())
            return;
        error_ = QStringLiteral("line %1: %2%3").arg(lines_.line(path)).arg(prefix, reason);
    }

    // Refuses any key of `object` outside `allowed`.
    void onlyKeys(const QJsonObject& object, const QString& path, const QString& prefix, const QStringList& allowed)
    {
        for (auto it = object.begin(); it != object.end(); ++it)
            if (!allowed.contains(it.key()))
                fail(Join(path, it.key()), prefix, QStringLiteral("unknown field \"%1\"").arg(it.key()));
    }

    std::optional<double> number(const QJsonObject& object, const QString& path, const QString& prefix,
                                 const QString& key, double low, double high, bool lowIncluded = true)
    {
        if (!object.contains(key))
            return std::nullopt;
        const QJsonValue v = object.value(key);
        const QString at = Join(path, key);
        if (!v.isDouble()) {
            fail(at, prefix, QStringLiteral("\"%1\" must be a number").arg(key));
            return std::nullopt;
        }
        const double x = v.toDouble();
        if (!std::isfinite(x) || x > high || x < low || (!lowIncluded && x == low)) {
            fail(at, prefix,
                 QStringLiteral("\"%1\" must be %2 %3 and at most %4")
                     .arg(key, lowIncluded ? QStringLiteral("at least") : QStringLiteral("above"),
                          QString::number(low), QString::number(high)));
            return std::nullopt;
        }
        return x;
    }

    std::optional<bool> boolean(const QJsonObject& object, const QString& path, const QString& prefix,
                                const QString& key)
    {
        if (!object.contains(key))
            return std::nullopt;
        const QJsonValue v = object.value(key);
        if (!v.isBool()) {
            fail(Join(path, key), prefix, QStringLiteral("\"%1\" must be true or false").arg(key));
            return std::nullopt;
        }
        return v.toBool();
    }

    // One of `words`; its index, or nothing when absent or refused.
    std::optional<int> word(const QJsonObject& object, const QString& path, const QString& prefix,
                            const QString& key, const QStringList& words)
    {
        if (!object.contains(key))
            return std::nullopt;
        const QJsonValue v = object.value(key);
        const int index = v.isString() ? int(words.indexOf(v.toString())) : -1;
        if (index < 0) {
            QStringList quoted;
            for (const QString& w : words)
                quoted << QLatin1Char('"') + w + QLatin1Char('"');
            fail(Join(path, key), prefix,
                 QStringLiteral("\"%1\" must be %2").arg(key, quoted.join(QStringLiteral(" or "))));
            return std::nullopt;
        }
        return index;
    }

    static QString Join(const QString& path, const QString& key)
    {
        return path.isEmpty() ? key : path + QLatin1Char('.') + key;
    }

private:
    const JsonLines& lines_;
    QString error_;
};

void ReadSupplies(Reader& r, const QJsonObject& root, Program& program)
{
    if (!root.contains(QStringLiteral("supplies"))) {
        r.fail(QString(), QString(), QStringLiteral("\"supplies\" is missing"));
        return;
    }
    const QJsonValue v = root.value(QStringLiteral("supplies"));
    if (v.isString() && v.toString() == QStringLiteral("all")) {
        program.allSupplies = true;
        return;
    }
    if (!v.isArray() || v.toArray().isEmpty()) {
        r.fail(QStringLiteral("supplies"), QString(),
               QStringLiteral("\"supplies\" must be \"all\" or a list of supply names"));
        return;
    }
    const QJsonArray list = v.toArray();
    for (qsizetype k = 0; k < list.size(); ++k) {
        const QString at = QStringLiteral("supplies[%1]").arg(k);
        const QString name = list.at(k).toString();
        if (!list.at(k).isString() || !IsProgramSupplyName(name)) {
            r.fail(at, QString(),
                   QStringLiteral("\"%1\" is not a supply name (\"single\" or \"slot-00\" to \"slot-31\")")
                       .arg(list.at(k).isString() ? name : QStringLiteral("%1").arg(k + 1)));
            return;
        }
        if (program.supplies.contains(name)) {
            r.fail(at, QString(), QStringLiteral("supply \"%1\" is listed twice").arg(name));
            return;
        }
        program.supplies << name;
    }
}

ProgramStep ReadStep(Reader& r, const QJsonValue& value, int index, const JsonLines& lines)
{
    ProgramStep step;
    const QString path = QStringLiteral("steps[%1]").arg(index);
    const QString prefix = QStringLiteral("step %1: ").arg(index + 1);
    step.line = lines.line(path);
    if (!value.isObject()) {
        r.fail(path, prefix, QStringLiteral("a step must be an object"));
        return step;
    }
    const QJsonObject o = value.toObject();
    r.onlyKeys(o, path, prefix,
               {QStringLiteral("voltage"), QStringLiteral("current"), QStringLiteral("output"),
                QStringLiteral("ramp_s"), QStringLiteral("hold_s"), QStringLiteral("until"),
                QStringLiteral("timeout_s"), QStringLiteral("on_timeout")});
    step.voltage = r.number(o, path, prefix, QStringLiteral("voltage"), 0, 1000);
    step.current = r.number(o, path, prefix, QStringLiteral("current"), 0, 1000);
    step.output = r.boolean(o, path, prefix, QStringLiteral("output"));
    step.rampS = r.number(o, path, prefix, QStringLiteral("ramp_s"), 0, ProgramMaxSeconds, false).value_or(0);
    step.holdS = r.number(o, path, prefix, QStringLiteral("hold_s"), 0, ProgramMaxSeconds).value_or(0);
    if (o.contains(QStringLiteral("until"))) {
        const QString at = path + QStringLiteral(".until");
        const QJsonValue u = o.value(QStringLiteral("until"));
        const QJsonObject condition = u.toObject();
        if (!u.isObject() || condition.size() != 1) {
            r.fail(at, prefix, QStringLiteral("\"until\" must hold exactly one condition"));
        } else {
            const QString key = condition.begin().key();
            bool known = false;
            for (const ConditionKey& c : kConditions) {
                if (key == QLatin1String(c.key)) {
                    known = true;
                    if (const auto x = r.number(condition, at, prefix, key, -1.0e6, 1.0e6))
                        step.until = ProgramUntil{c.condition, *x};
                }
            }
            if (!known)
                r.fail(at + QLatin1Char('.') + key, prefix, QStringLiteral("unknown condition \"%1\"").arg(key));
        }
    }
    step.timeoutS = r.number(o, path, prefix, QStringLiteral("timeout_s"), 0, ProgramMaxSeconds, false);
    if (const auto t = r.word(o, path, prefix, QStringLiteral("on_timeout"), {QStringLiteral("stop"), QStringLiteral("next")}))
        step.onTimeout = *t == 0 ? ProgramOnTimeout::Stop : ProgramOnTimeout::Next;
    if (!o.contains(QStringLiteral("until"))) {
        for (const char* key : {"timeout_s", "on_timeout"})
            if (o.contains(QLatin1String(key)))
                r.fail(Reader::Join(path, QLatin1String(key)), prefix,
                       QStringLiteral("\"%1\" needs \"until\"").arg(QLatin1String(key)));
    }
    if (step.rampS > 0 && !step.voltage && !step.current)
        r.fail(path + QStringLiteral(".ramp_s"), prefix, QStringLiteral("\"ramp_s\" needs \"voltage\" or \"current\""));
    if (o.isEmpty())
        r.fail(path, prefix, QStringLiteral("the step does nothing"));
    return step;
}

} // namespace

QString ProgramConditionKey(ProgramCondition condition)
{
    for (const ConditionKey& c : kConditions)
        if (c.condition == condition)
            return QLatin1String(c.key);
    return {};
}

bool IsProgramSupplyName(const QString& name)
{
    static const QRegularExpression slot(QStringLiteral("\\Aslot-([0-2][0-9]|3[01])\\z"));
    return name == QStringLiteral("single") || slot.match(name).hasMatch();
}

ProgramReadResult ReadProgram(const QByteArray& text)
{
    if (text.size() > ProgramFileMaxBytes)
        return {std::nullopt, QStringLiteral("the file is larger than %1 bytes").arg(ProgramFileMaxBytes)};
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        const int line = int(text.left(parseError.offset).count('\n')) + 1;
        return {std::nullopt, QStringLiteral("line %1: not JSON: %2").arg(line).arg(parseError.errorString())};
    }
    if (!doc.isObject())
        return {std::nullopt, QStringLiteral("line 1: a program is one JSON object")};
    const JsonLines lines(text);
    if (!lines.repeatedPath().isEmpty())
        return {std::nullopt, QStringLiteral("line %1: field \"%2\" appears twice")
                                  .arg(lines.repeatedLine())
                                  .arg(lines.repeatedPath())};

    const QJsonObject root = doc.object();
    Reader r(lines);
    Program program;
    r.onlyKeys(root, QString(), QString(),
               {QStringLiteral("name"), QStringLiteral("supplies"), QStringLiteral("lockstep"),
                QStringLiteral("repeat"), QStringLiteral("on_stop"), QStringLiteral("steps")});
    const QJsonValue name = root.value(QStringLiteral("name"));
    if (!name.isString() || name.toString().trimmed().isEmpty() || name.toString().size() > 200
        || name.toString().contains(QRegularExpression(QStringLiteral("[\\x00-\\x1f\\x7f]"))))
        r.fail(QStringLiteral("name"), QString(),
               QStringLiteral("\"name\" must be a text of 1 to 200 characters on one line"));
    program.name = name.toString();
    ReadSupplies(r, root, program);
    program.lockstep = r.boolean(root, QString(), QString(), QStringLiteral("lockstep")).value_or(true);
    if (const auto repeat = r.number(root, QString(), QString(), QStringLiteral("repeat"), 0, ProgramMaxRepeat)) {
        if (*repeat != std::floor(*repeat))
            r.fail(QStringLiteral("repeat"), QString(), QStringLiteral("\"repeat\" must be a whole number"));
        program.repeat = int(*repeat);
    }
    if (const auto onStop = r.word(root, QString(), QString(), QStringLiteral("on_stop"), {QStringLiteral("off"), QStringLiteral("hold")}))
        program.onStop = *onStop == 0 ? ProgramOnStop::Off : ProgramOnStop::Hold;
    const QJsonValue steps = root.value(QStringLiteral("steps"));
    if (!steps.isArray() || steps.toArray().isEmpty()) {
        r.fail(QStringLiteral("steps"), QString(), QStringLiteral("\"steps\" must be a list of at least one step"));
    } else if (steps.toArray().size() > ProgramMaxSteps) {
        r.fail(QStringLiteral("steps"), QString(), QStringLiteral("more than %1 steps").arg(ProgramMaxSteps));
    } else {
        const QJsonArray list = steps.toArray();
        for (int k = 0; k < list.size() && !r.failed(); ++k)
            program.steps << ReadStep(r, list.at(k), k, lines);
    }
    if (r.failed())
        return {std::nullopt, r.error()};
    return {program, {}};
}
