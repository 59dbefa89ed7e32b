#include "link/exchange_lock.h"

#include "link/wait.h"

#include <algorithm>

struct ExchangeLock::Waiter {
    ExchangeLock *lock;
    Wake wake;
    bool granted = false;

    explicit Waiter(ExchangeLock *owner) : lock(owner) {}
    ~Waiter()
    {
        // A waiter that goes away without running must not keep the lock or
        // its place in the queue.
        if (!lock)
            return;
        auto &queue = lock->waiters_;
        queue.erase(std::remove(queue.begin(), queue.end(), this), queue.end());
        if (granted && wake.isWaiting())
            lock->unlock();
    }
};

ExchangeLock::~ExchangeLock()
{
    for (Waiter *waiter : waiters_)
        waiter->lock = nullptr;
}

ExchangeLock::Guard &ExchangeLock::Guard::operator=(Guard &&other) noexcept
{
    if (this != &other) {
        release();
        lock_ = std::exchange(other.lock_, nullptr);
    }
    return *this;
}

void ExchangeLock::Guard::release()
{
    if (auto *lock = std::exchange(lock_, nullptr))
        lock->unlock();
}

bool ExchangeLock::tryLock()
{
    if (locked_)
        return false;
    locked_ = true;
    return true;
}

QCoro::Task<void> ExchangeLock::lock()
{
    if (tryLock())
        co_return;
    Waiter waiter(this);
    waiters_.push_back(&waiter);
    co_await waiter.wake.next();
}

void ExchangeLock::unlock()
{
    if (waiters_.empty()) {
        locked_ = false;
        return;
    }
    Waiter *next = waiters_.front();
    waiters_.pop_front();
    next->granted = true;
    next->wake.post();
}

ExchangeLock::Guard ExchangeLock::tryGuard()
{
    return tryLock() ? Guard(*this, std::adopt_lock) : Guard();
}

QCoro::Task<ExchangeLock::Guard> ExchangeLock::guard()
{
    co_await lock();
    co_return Guard(*this, std::adopt_lock);
}
