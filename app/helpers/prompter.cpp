#include "app/helpers/prompter.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace {
std::unique_ptr<Prompter>& slot()
{
    static std::unique_ptr<Prompter> installed;
    return installed;
}

QString defaultTitle()
{
    return QApplication::applicationName();
}
} // namespace

Prompter& Prompter::current()
{
    auto& p = slot();
    if (!p)
        p = std::make_unique<DialogPrompter>();
    return *p;
}

void Prompter::install(std::unique_ptr<Prompter> prompter)
{
    slot() = std::move(prompter);
}

Prompter::Answer DialogPrompter::question(QWidget* parent, const QString& text)
{
    const auto button = QMessageBox::question(parent, defaultTitle(), text,
                                              QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    return button == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

void DialogPrompter::notice(QWidget* parent, const QString& text)
{
    QMessageBox::information(parent, defaultTitle(), text, QMessageBox::Ok);
}

QString DialogPrompter::saveFileName(QWidget* parent, const QString& proposed, const QString& filter)
{
    return QFileDialog::getSaveFileName(parent, QString(), proposed, filter);
}

QString DialogPrompter::openFileName(QWidget* parent, const QString& filter)
{
    return QFileDialog::getOpenFileName(parent, QString(), QString(), filter);
}

Prompter::Answer ScriptedPrompter::question(QWidget*, const QString& text)
{
    asked.append({QStringLiteral("question"), text});
    return answers.isEmpty() ? Answer::Yes : answers.takeFirst();
}

void ScriptedPrompter::notice(QWidget*, const QString& text)
{
    asked.append({QStringLiteral("notice"), text});
}

QString ScriptedPrompter::saveFileName(QWidget*, const QString& proposed, const QString&)
{
    asked.append({QStringLiteral("save"), proposed});
    return fileNames.isEmpty() ? QString() : fileNames.takeFirst();
}

QString ScriptedPrompter::openFileName(QWidget*, const QString& filter)
{
    asked.append({QStringLiteral("open"), filter});
    return fileNames.isEmpty() ? QString() : fileNames.takeFirst();
}
