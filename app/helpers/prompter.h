#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QWidget;

// Every message box and file dialog goes through the current Prompter, so a
// test can answer it instead of a person (no test ever hangs on a modal box).
class Prompter {
public:
    enum class Answer { Yes, No, Ok };

    virtual ~Prompter() = default;
    // Yes/No question with the application's default title.
    virtual Answer question(QWidget* parent, const QString& text) = 0;
    // OK-only notice with the application's default title.
    virtual void notice(QWidget* parent, const QString& text) = 0;
    // Save / open dialogs: return the chosen path, or empty when cancelled.
    virtual QString saveFileName(QWidget* parent, const QString& proposed, const QString& filter) = 0;
    virtual QString openFileName(QWidget* parent, const QString& filter) = 0;

    // The prompter in use: real dialogs unless one was installed.
    static Prompter& current();
    // Installs a prompter (nullptr restores the real dialogs).
    static void install(std::unique_ptr<Prompter> prompter);
};

// Shows real modal boxes and dialogs.
class DialogPrompter : public Prompter {
public:
    Answer question(QWidget* parent, const QString& text) override;
    void notice(QWidget* parent, const QString& text) override;
    QString saveFileName(QWidget* parent, const QString& proposed, const QString& filter) override;
    QString openFileName(QWidget* parent, const QString& filter) override;
};

// Answers from a script and records what was asked; used by tests.
class ScriptedPrompter : public Prompter {
public:
    struct Asked {
        QString kind; // "question", "notice", "save", "open"
        QString text;
    };
    QList<Answer> answers;   // consumed front first; Yes when empty
    QStringList fileNames;   // consumed front first; empty (cancel) when none left
    QList<Asked> asked;

    Answer question(QWidget* parent, const QString& text) override;
    void notice(QWidget* parent, const QString& text) override;
    QString saveFileName(QWidget* parent, const QString& proposed, const QString& filter) override;
    QString openFileName(QWidget* parent, const QString& filter) override;
};
