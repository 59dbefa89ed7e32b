#include "sessions/console_session.h"

ConsoleSession::ConsoleSession(ClosingSignal* outerClosing) : outerClosing_(outerClosing)
{
    if (outerClosing) {
        closing_.set(outerClosing->isSet());
        connect(outerClosing, &ClosingSignal::raised, &closing_, [this] { closing_.set(true); });
        connect(outerClosing, &QObject::destroyed, &closing_, [this] { closing_.set(true); });
    }
}

ConsoleSession::~ConsoleSession() = default;

void ConsoleSession::deleteLaterOnly(ConsoleSession* session)
{
    session->deleteLater();
}

bool ConsoleSession::closing() const
{
    return closing_.isSet() || (outerClosing_ && outerClosing_->isSet());
}

void ConsoleSession::abandon()
{
    closing_.set(true);
}

void ConsoleSession::launch(QCoro::Task<void>&& task)
{
    tracked(std::move(task), shared_from_this());
}

QCoro::Task<void> ConsoleSession::tracked(QCoro::Task<void> task, std::shared_ptr<ConsoleSession> /*keepAlive*/)
{
    ++running_;
    co_await std::move(task);
    --running_;
    emit taskEnded();
    // The holder goes with this frame: the session may be deleted (later) now.
}
