#pragma once
#include <QCoro/QCoroTask>
#include <QObject>
#include <deque>
#include <mutex>

// A console's exchange lock: one exchange sequence at a time on its socket and
// reply buffer. A timer tick takes it with tryLock() and is skipped when it is
// held; an operator's sequence awaits lock() and is served next, first come
// first served. unlock() hands the lock straight to the first waiter, which
// resumes from a posted event, so tryLock() cannot slip in between.
class ExchangeLock : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ExchangeLock() override;

    // Releases the lock it owns when destroyed. Movable, not copyable.
    class Guard {
    public:
        Guard() = default;
        Guard(ExchangeLock &lock, std::adopt_lock_t) : lock_(&lock) {}
        Guard(Guard &&other) noexcept : lock_(std::exchange(other.lock_, nullptr)) {}
        Guard &operator=(Guard &&other) noexcept;
        Guard(const Guard &) = delete;
        Guard &operator=(const Guard &) = delete;
        ~Guard() { release(); }

        bool ownsLock() const { return lock_ != nullptr; }
        explicit operator bool() const { return ownsLock(); }
        void release();

    private:
        ExchangeLock *lock_ = nullptr;
    };

    bool tryLock();
    QCoro::Task<void> lock();
    void unlock();

    // A guard that owns the lock, or an empty one when it is held.
    Guard tryGuard();
    // Awaits the lock: auto guard = co_await lock.guard();
    QCoro::Task<Guard> guard();

    bool isLocked() const { return locked_; }
    int waiting() const { return int(waiters_.size()); }

private:
    struct Waiter;
    std::deque<Waiter *> waiters_;
    bool locked_ = false;
};
