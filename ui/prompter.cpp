#include "ui/prompter.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

#include <QCoro/QCoroSignal>

#include <memory>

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

// Signals once when a dialog is answered or goes away unanswered.
class DialogEnd : public QObject {
    Q_OBJECT
public:
    void finish(int result)
    {
        result_ = result;
        emit ended();
    }
    int result() const { return result_; }
signals:
    void ended();

private:
    int result_ = -1;
};

// Opens `dialog` window-modal (no nested loop) and waits until it is done.
// Returns its result code, or -1 when the dialog went away unanswered (its
// parent window was destroyed meanwhile).
QCoro::Task<int> openAndWait(QPointer<QDialog> dialog)
{
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(dialog->parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
    // The relay belongs to this frame, so it outlives either ending: the
    // answer, or the dialog destroyed with its parent.
    auto relay = std::make_unique<DialogEnd>();
    DialogEnd* end = relay.get();
    QObject::connect(dialog, &QDialog::finished, end, &DialogEnd::finish, Qt::QueuedConnection);
    // Queued as well: the waiting sequence resumes from the event loop, never
    // from inside the dialog's own signal.
    QObject::connect(dialog, &QObject::destroyed, end, &DialogEnd::ended, Qt::QueuedConnection);
    dialog->open();
    co_await qCoro(end, &DialogEnd::ended);
    co_return end->result();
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

QCoro::Task<Prompter::Answer> DialogPrompter::question(QWidget* parent, QString text)
{
    QPointer<QDialog> box =
        new QMessageBox(QMessageBox::Question, defaultTitle(), text, QMessageBox::Yes | QMessageBox::No, parent);
    static_cast<QMessageBox*>(box.data())->setDefaultButton(QMessageBox::Yes);
    const int result = co_await openAndWait(box);
    co_return result == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

QCoro::Task<void> DialogPrompter::notice(QWidget* parent, QString text)
{
    QPointer<QDialog> box = new QMessageBox(QMessageBox::Information, defaultTitle(), text, QMessageBox::Ok, parent);
    co_await openAndWait(box);
}

QCoro::Task<QString> DialogPrompter::saveFileName(QWidget* parent, QString proposed, QString filter)
{
    auto* dialog = new QFileDialog(parent, QString(), QString(), filter);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // The application asks its own overwrite question.
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    dialog->selectFile(proposed);
    QString chosen;
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [&chosen](const QString& f) { chosen = f; });
    const int result = co_await openAndWait(QPointer<QDialog>(dialog));
    co_return result == QDialog::Accepted ? chosen : QString();
}

QCoro::Task<QString> DialogPrompter::openFileName(QWidget* parent, QString filter)
{
    auto* dialog = new QFileDialog(parent, QString(), QString(), filter);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    QString chosen;
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [&chosen](const QString& f) { chosen = f; });
    const int result = co_await openAndWait(QPointer<QDialog>(dialog));
    co_return result == QDialog::Accepted ? chosen : QString();
}

QCoro::Task<Prompter::Answer> ScriptedPrompter::question(QWidget*, QString text)
{
    asked_.append({QStringLiteral("question"), text});
    co_return answers_.isEmpty() ? Answer::Yes : answers_.takeFirst();
}

QCoro::Task<void> ScriptedPrompter::notice(QWidget*, QString text)
{
    asked_.append({QStringLiteral("notice"), text});
    co_return;
}

QCoro::Task<QString> ScriptedPrompter::saveFileName(QWidget*, QString proposed, QString)
{
    asked_.append({QStringLiteral("save"), proposed});
    co_return fileNames_.isEmpty() ? QString() : fileNames_.takeFirst();
}

QCoro::Task<QString> ScriptedPrompter::openFileName(QWidget*, QString filter)
{
    asked_.append({QStringLiteral("open"), filter});
    co_return fileNames_.isEmpty() ? QString() : fileNames_.takeFirst();
}

QStringList ScriptedPrompter::texts(const QString& kind) const
{
    QStringList out;
    for (const Asked& a : asked_)
        if (a.kind == kind)
            out << a.text;
    return out;
}

#include "prompter.moc"
