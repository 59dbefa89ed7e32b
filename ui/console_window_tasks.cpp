#include "ui/console_window_tasks.h"

#include <QCloseEvent>
#include <QMdiSubWindow>

ConsoleWindowTasks::ConsoleWindowTasks(QWidget* window, std::function<int()> sessionTasks)
    : window_(window), sessionTasks_(std::move(sessionTasks))
{
}

void ConsoleWindowTasks::launch(QCoro::Task<void>&& task)
{
    tracked(std::move(task), QPointer<QWidget>(window_));
}

QCoro::Task<void> ConsoleWindowTasks::tracked(QCoro::Task<void> task, QPointer<QWidget> window)
{
    ++running_;
    co_await std::move(task);
    // This object belongs to the window: gone with it.
    if (!window)
        co_return;
    --running_;
    finishIfIdle();
}

bool ConsoleWindowTasks::busy() const
{
    return running_ > 0 || (sessionTasks_ && sessionTasks_() > 0);
}

void ConsoleWindowTasks::markUnloaded()
{
    unloadDone_ = true;
}

void ConsoleWindowTasks::finishIfIdle()
{
    if (!unloadDone_ || busy() || closeAllowed_)
        return;
    // Nothing of this console runs any more: its window can go.
    closeAllowed_ = true;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window_->parentWidget()))
        sub->close();
    window_->deleteLater();
}

bool ConsoleWindowTasks::closeRequested(QCloseEvent* event, const std::function<void()>& startUnload)
{
    if (closeAllowed_) {
        event->accept();
        return true;
    }
    // The window goes only after the shut-down has run.
    event->ignore();
    startUnload();
    return false;
}
