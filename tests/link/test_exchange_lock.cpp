#include "link/exchange_lock.h"
#include "link/wait.h"

#include <QCoro/QCoroTask>
#include <QtTest>

namespace {

// An operator sequence: awaits the lock, notes its turn, holds the lock for
// one more event-loop turn, releases it.
QCoro::Task<void> Sequence(ExchangeLock *lock, QStringList *order, QString name)
{
    auto guard = co_await lock->guard();
    order->append(name);
    co_await TimedWait(nullptr, 0.005f);
}

} // namespace

class TestExchangeLock : public QObject {
    Q_OBJECT
private slots:
    void tickIsSkippedWhileHeld();
    void waitersRunInOrderAfterUnlock();
    void guardReleasesOnScopeExit();
};

void TestExchangeLock::tickIsSkippedWhileHeld()
{
    ExchangeLock lock;
    QVERIFY(lock.tryLock());
    QVERIFY(!lock.tryLock());
    QVERIFY(!lock.tryGuard());
    lock.unlock();
    QVERIFY(lock.tryLock());
}

void TestExchangeLock::waitersRunInOrderAfterUnlock()
{
    ExchangeLock lock;
    QStringList order;
    QVERIFY(lock.tryLock()); // a poll tick holds it
    QCoro::Task<void> first = Sequence(&lock, &order, QStringLiteral("first"));
    QCoro::Task<void> second = Sequence(&lock, &order, QStringLiteral("second"));
    QCoro::Task<void> third = Sequence(&lock, &order, QStringLiteral("third"));
    QTest::qWait(20);
    QVERIFY(order.isEmpty());
    QCOMPARE(lock.waiting(), 3);

    lock.unlock();
    // The lock goes straight to the first waiter: a tick cannot slip in.
    QVERIFY(!lock.tryLock());
    QCoro::waitFor(third);
    QCOMPARE(order, (QStringList{QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")}));
    QVERIFY(!lock.isLocked());
    QCOMPARE(lock.waiting(), 0);
}

void TestExchangeLock::guardReleasesOnScopeExit()
{
    ExchangeLock lock;
    {
        ExchangeLock::Guard guard = lock.tryGuard();
        QVERIFY(guard.ownsLock());
        ExchangeLock::Guard moved = std::move(guard);
        QVERIFY(!guard.ownsLock());
        QVERIFY(lock.isLocked());
    }
    QVERIFY(!lock.isLocked());
    // An uncontended lock() completes without suspending.
    QCoro::waitFor(lock.lock());
    QVERIFY(lock.isLocked());
}

QTEST_GUILESS_MAIN(TestExchangeLock)
#include "test_exchange_lock.moc"
