#include "programs/program_writer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QStringList>

namespace {

QString Text(const QString& s)
{
    // QJsonDocument escapes as JSON wants; the brackets come off.
    const QByteArray a = QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(a.mid(1, a.size() - 2));
}

QString Number(double v) { return QString::number(v, 'g', 15); }

} // namespace

QByteArray WriteProgram(const Program& program)
{
    QStringList top;
    top << QStringLiteral("  \"name\": %1").arg(Text(program.name));
    if (program.allSupplies) {
        top << QStringLiteral("  \"supplies\": \"all\"");
    } else {
        QStringList names;
        for (const QString& s : program.supplies)
            names << Text(s);
        top << QStringLiteral("  \"supplies\": [%1]").arg(names.join(QStringLiteral(", ")));
    }
    if (!program.lockstep)
        top << QStringLiteral("  \"lockstep\": false");
    if (program.repeat != 1)
        top << QStringLiteral("  \"repeat\": %1").arg(program.repeat);
    if (program.onStop == ProgramOnStop::Hold)
        top << QStringLiteral("  \"on_stop\": \"hold\"");
    QStringList steps;
    for (const ProgramStep& step : program.steps) {
        QStringList f;
        if (step.voltage)
            f << QStringLiteral("\"voltage\": %1").arg(Number(*step.voltage));
        if (step.current)
            f << QStringLiteral("\"current\": %1").arg(Number(*step.current));
        if (step.output)
            f << QStringLiteral("\"output\": %1").arg(*step.output ? QStringLiteral("true") : QStringLiteral("false"));
        if (step.rampS > 0)
            f << QStringLiteral("\"ramp_s\": %1").arg(Number(step.rampS));
        if (step.holdS > 0)
            f << QStringLiteral("\"hold_s\": %1").arg(Number(step.holdS));
        if (step.until) {
            f << QStringLiteral("\"until\": {\"%1\": %2}").arg(ProgramConditionKey(step.until->condition), Number(step.until->value));
            if (step.timeoutS)
                f << QStringLiteral("\"timeout_s\": %1").arg(Number(*step.timeoutS));
            if (step.onTimeout == ProgramOnTimeout::Next)
                f << QStringLiteral("\"on_timeout\": \"next\"");
        }
        if (f.isEmpty())
            f << QStringLiteral("\"hold_s\": 0");
        steps << QStringLiteral("    {%1}").arg(f.join(QStringLiteral(", ")));
    }
    top << QStringLiteral("  \"steps\": [\n%1\n  ]").arg(steps.join(QStringLiteral(",\n")));
    return (QStringLiteral("{\n") + top.join(QStringLiteral(",\n")) + QStringLiteral("\n}\n")).toUtf8();
}
