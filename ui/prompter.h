#pragma once
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <utility>

#include <QCoro/QCoroTask>

class QWidget;

// Every message box and file dialog goes through the current Prompter, so a
// test can answer it instead of a person (no test ever hangs on a modal box).
//
// Prompts are asynchronous: the real dialogs are opened with open(), never
// exec(), and the calling coroutine resumes when the operator answers, so no
// nested event loop runs and polling, sampling and other windows go on while
// a prompt is up. A sequence must never await a prompt while it holds a
// console's exchange lock, and must check that its window still exists after
// the prompt returns (the window may have been closed meanwhile; the prompt
// then answers No / cancel).
class Prompter {
public:
    enum class Answer { Yes, No, Ok };

    virtual ~Prompter() = default;
    // Yes/No question with the application's default title.
    virtual QCoro::Task<Answer> question(QWidget* parent, QString text) = 0;
    // OK-only notice with the application's default title.
    virtual QCoro::Task<void> notice(QWidget* parent, QString text) = 0;
    // Save / open dialogs: the chosen path, or empty when cancelled.
    virtual QCoro::Task<QString> saveFileName(QWidget* parent, QString proposed, QString filter) = 0;
    virtual QCoro::Task<QString> openFileName(QWidget* parent, QString filter) = 0;

    // The prompter in use: real dialogs unless one was installed.
    static Prompter& current();
    // Installs a prompter (nullptr restores the real dialogs).
    static void install(std::unique_ptr<Prompter> prompter);
};

// Shows real window-modal boxes and dialogs, opened without a nested loop.
class DialogPrompter : public Prompter {
public:
    QCoro::Task<Answer> question(QWidget* parent, QString text) override;
    QCoro::Task<void> notice(QWidget* parent, QString text) override;
    QCoro::Task<QString> saveFileName(QWidget* parent, QString proposed, QString filter) override;
    QCoro::Task<QString> openFileName(QWidget* parent, QString filter) override;
};

// Answers from a script at once and records what was asked; used by tests.
class ScriptedPrompter : public Prompter {
public:
    struct Asked {
        QString kind; // "question", "notice", "save", "open"
        QString text;
    };
    // The answers to questions, consumed front first; Yes when none is left.
    void setAnswers(QList<Answer> answers) { answers_ = std::move(answers); }
    // The file names to choose, consumed front first; cancel when none is left.
    void setFileNames(QStringList names) { fileNames_ = std::move(names); }
    // Everything asked so far, in order.
    const QList<Asked>& asked() const { return asked_; }

    QCoro::Task<Answer> question(QWidget* parent, QString text) override;
    QCoro::Task<void> notice(QWidget* parent, QString text) override;
    QCoro::Task<QString> saveFileName(QWidget* parent, QString proposed, QString filter) override;
    QCoro::Task<QString> openFileName(QWidget* parent, QString filter) override;

    // Texts asked of one kind, in order.
    QStringList texts(const QString& kind) const;

protected:
    // Notes a prompt as asked (for doubles that answer some prompts their own way).
    void noteAsked(const QString& kind, const QString& text) { asked_.append({kind, text}); }

private:
    QList<Answer> answers_;
    QStringList fileNames_;
    QList<Asked> asked_;
};
