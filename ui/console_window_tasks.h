#pragma once
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>

class QCloseEvent;

// The running sequences of a console window and the moment it may go. The
// window launches its own sequences here; once its shut-down has finished
// (markUnloaded) and neither the window nor its session runs anything, the
// window's MDI sub-window is closed and the window deleted. Until then a
// close request only starts the shut-down.
class ConsoleWindowTasks {
public:
    // `sessionTasks` counts the tasks its session still runs.
    ConsoleWindowTasks(QWidget* window, std::function<int()> sessionTasks);

    // Runs one of the window's sequences, counted until it ends. A sequence
    // that outlives the window ends without touching it.
    void launch(QCoro::Task<void>&& task);
    bool busy() const;
    // The shut-down has finished; the window goes as soon as nothing runs.
    void markUnloaded();
    bool unloaded() const { return unloadDone_; }
    // Deletes the window if its shut-down has finished and nothing runs.
    void finishIfIdle();
    // For the window's closeEvent: true when the window may close now;
    // otherwise the event is ignored and `startUnload` runs.
    bool closeRequested(QCloseEvent* event, const std::function<void()>& startUnload);

private:
    QCoro::Task<void> tracked(QCoro::Task<void> task, QPointer<QWidget> window);

    QWidget* window_;
    std::function<int()> sessionTasks_;
    int running_ = 0;
    bool unloadDone_ = false;
    bool closeAllowed_ = false;
};
