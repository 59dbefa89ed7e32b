#include "app/alarm_rules_dialog.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QTextBlock>
#include <QVBoxLayout>

#include "alarms/alarm_engine.h"
#include "alarms/alarm_rules_store.h"
#include "ui/prompter.h"
#include "store/store.h"

namespace {
const char kFilter[] = "Alarm rules (*.json);;All files (*)";
} // namespace

AlarmRulesFrm::AlarmRulesFrm(Store& store, AlarmEngine& engine, QWidget* parent)
    : QDialog(parent), store_(store), engine_(&engine)
{
    setObjectName(QStringLiteral("AlarmRulesFrm"));
    setWindowTitle(QStringLiteral("Alarm Rules"));
    auto* layout = new QVBoxLayout(this);
    TxtAlarmRules = new QPlainTextEdit(this);
    TxtAlarmRules->setObjectName(QStringLiteral("TxtAlarmRules"));
    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    TxtAlarmRules->setFont(mono);
    TxtAlarmRules->setPlainText(QString::fromUtf8(WriteAlarmRules(engine.rules())));
    layout->addWidget(TxtAlarmRules, 1);
    LabRulesStatus = new QLabel(this);
    LabRulesStatus->setObjectName(QStringLiteral("LabRulesStatus"));
    LabRulesStatus->setWordWrap(true);
    layout->addWidget(LabRulesStatus);

    auto* buttons = new QHBoxLayout;
    const auto button = [this, buttons](const QString& caption, const QString& name) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    CmdImportRules = button(QStringLiteral("Import..."), QStringLiteral("CmdImportRules"));
    CmdExportRules = button(QStringLiteral("Export..."), QStringLiteral("CmdExportRules"));
    buttons->addStretch(1);
    CmdApplyRules = button(QStringLiteral("Apply"), QStringLiteral("CmdApplyRules"));
    CmdCloseRules = button(QStringLiteral("Close"), QStringLiteral("CmdCloseRules"));
    layout->addLayout(buttons);

    connect(CmdApplyRules, &QPushButton::clicked, this, &AlarmRulesFrm::CmdApplyRules_Click);
    connect(CmdImportRules, &QPushButton::clicked, this, &AlarmRulesFrm::CmdImportRules_Click);
    connect(CmdExportRules, &QPushButton::clicked, this, &AlarmRulesFrm::CmdExportRules_Click);
    connect(CmdCloseRules, &QPushButton::clicked, this, &QDialog::reject);
    resize(640, 560);
}

bool AlarmRulesFrm::CmdApplyRules_Click()
{
    return apply(TxtAlarmRules->toPlainText().toUtf8());
}

bool AlarmRulesFrm::apply(const QByteArray& json)
{
    const AlarmRulesRead read = ReadAlarmRules(json);
    if (!read.ok) {
        showFault(read);
        return false;
    }
    if (StoreResult r = ReplaceStoredRules(store_.db(), read.rules); !r) {
        LabRulesStatus->setText(QStringLiteral("The store refused the rules: ") + r.error);
        return false;
    }
    if (engine_)
        engine_->setRules(read.rules);
    LabRulesStatus->setText(QStringLiteral("%1 rules stored and in use.").arg(read.rules.size()));
    return true;
}

void AlarmRulesFrm::showFault(const AlarmRulesRead& read)
{
    LabRulesStatus->setText(QStringLiteral("Refused, nothing changed: ") + read.message());
    if (read.line > 0) {
        const QTextBlock block = TxtAlarmRules->document()->findBlockByNumber(read.line - 1);
        if (block.isValid()) {
            QTextCursor cursor(block);
            TxtAlarmRules->setTextCursor(cursor);
        }
    }
}

void AlarmRulesFrm::CmdImportRules_Click()
{
    importRules();
}

void AlarmRulesFrm::CmdExportRules_Click()
{
    exportRules();
}

QCoro::Task<void> AlarmRulesFrm::importRules()
{
    QPointer<AlarmRulesFrm> self(this);
    const QString path = co_await Prompter::current().openFileName(this, QLatin1String(kFilter));
    if (!self || path.isEmpty())
        co_return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        co_await Prompter::current().notice(this, QStringLiteral("%1 could not be read: %2").arg(path, file.errorString()));
        co_return;
    }
    const QByteArray json = file.read(4 * 1024 * 1024);
    const AlarmRulesRead read = ReadAlarmRules(json);
    if (!read.ok) {
        LabRulesStatus->setText(QStringLiteral("%1 refused, nothing changed: %2").arg(path, read.message()));
        co_await Prompter::current().notice(
            this, QStringLiteral("The alarm rules of %1 were refused, nothing changed:\n%2").arg(path, read.message()));
        co_return;
    }
    TxtAlarmRules->setPlainText(QString::fromUtf8(json));
    apply(json);
}

QCoro::Task<void> AlarmRulesFrm::exportRules()
{
    QPointer<AlarmRulesFrm> self(this);
    const QString path =
        co_await Prompter::current().saveFileName(this, QStringLiteral("alarm-rules.json"), QLatin1String(kFilter));
    if (!self || path.isEmpty() || !engine_)
        co_return;
    // The rules in use, not the text being edited.
    QSaveFile file(path);
    const QByteArray json = WriteAlarmRules(engine_->rules());
    if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size() || !file.commit()) {
        co_await Prompter::current().notice(this, QStringLiteral("%1 could not be written: %2").arg(path, file.errorString()));
        co_return;
    }
    LabRulesStatus->setText(QStringLiteral("%1 rules exported to %2.").arg(engine_->rules().size()).arg(path));
}
