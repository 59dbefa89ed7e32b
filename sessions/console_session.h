#pragma once
#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <memory>

#include "link/closing_signal.h"

// The lifetime both consoles' sessions share.
//
// A session is made by adopt() and shared. Every task started with launch()
// holds the session, so a sequence never resumes into a destroyed session;
// the last holder deletes it from the event loop. Its closing signal follows
// the console's (the menu entry's, which may go first) and is raised by
// abandon() as well: the window is going, every pending wait ends at once and
// nothing more is sent.
class ConsoleSession : public QObject, public std::enable_shared_from_this<ConsoleSession> {
    Q_OBJECT
public:
    ~ConsoleSession() override;

    // The console is closing (its menu entry's signal) or was abandoned.
    bool closing() const;
    ClosingSignal* closingSignal() { return &closing_; }

    // Runs a task counted among the session's running tasks; the session
    // lives at least until it ends.
    void launch(QCoro::Task<void>&& task);
    int runningTasks() const { return running_; }

    // Ends every pending wait: the window is going. A session stops its own
    // timers first.
    virtual void abandon();

signals:
    // A tick or an exchange saw the closing signal: the console must unload.
    void closingNoticed();
    // A launched task has ended (runningTasks() is already lower).
    void taskEnded();

protected:
    explicit ConsoleSession(ClosingSignal* outerClosing);

    // Shares a new session; the last holder deletes it later, from the event
    // loop, since that holder may be a task ending inside one of the
    // session's own signals.
    template <typename Session>
    static std::shared_ptr<Session> adopt(Session* session)
    {
        return std::shared_ptr<Session>(session, &ConsoleSession::deleteLaterOnly);
    }

    ClosingSignal closing_; // follows the outer signal; also set by abandon()

private:
    static void deleteLaterOnly(ConsoleSession* session);
    QCoro::Task<void> tracked(QCoro::Task<void> task, std::shared_ptr<ConsoleSession> keepAlive);

    QPointer<ClosingSignal> outerClosing_;
    int running_ = 0;
};
