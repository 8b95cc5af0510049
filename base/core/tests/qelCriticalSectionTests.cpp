#include "qelCriticalSection.h"
#include "qelILockable.h"
#include "qelTestWorker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

using namespace QELLIB;

namespace
{
// Enters and leaves on another thread; the caller asks whether that has happened.
std::unique_ptr<qeltest::Worker> enterElsewhere(qelCriticalSection& lock)
{
    return std::unique_ptr<qeltest::Worker>(new qeltest::Worker([&lock] {
        lock.enter();
        lock.leave();
    }));
}

bool enteredElsewhereWithin(qelCriticalSection& lock, int ms)
{
    return enterElsewhere(lock)->doneWithin(ms);
}

// A class that offers its lock through the interface, as the library's registries do.
class Registry : public qelILockable
{
public:
    explicit Registry(int* destroyed) : mDestroyed(destroyed) {}
    ~Registry() override { ++*mDestroyed; }
    void lock() override { mLock.enter(); }
    void unlock() override { mLock.leave(); }

private:
    qelCriticalSection mLock;
    int* mDestroyed;
};
} // namespace

TEST(qelCriticalSection, IsFreeOnlyAfterAsManyLeavesAsEnters)
{
    qelCriticalSection lock;
    lock.enter();
    lock.enter();
    std::atomic<bool> entered{false};
    {
        qeltest::Worker other([&] {
            lock.enter();
            entered = true;
            lock.leave();
        });
        lock.leave();
        EXPECT_FALSE(other.doneWithin(100)); // still held once
        EXPECT_FALSE(entered);
        lock.leave();
        EXPECT_TRUE(other.doneWithin(5000));
    }
    EXPECT_TRUE(entered);
    EXPECT_TRUE(enteredElsewhereWithin(lock, 5000));
}

TEST(qelCriticalSection, KeepsThreadsOutOfEachOther)
{
    qelCriticalSection lock;
    long long counter = 0; // not atomic: only the lock keeps the count right
    {
        std::vector<std::unique_ptr<qeltest::Worker>> workers;
        for (int t = 0; t < 4; ++t)
        {
            workers.emplace_back(new qeltest::Worker([&] {
                for (int i = 0; i < 20000; ++i)
                {
                    lock.enter();
                    lock.enter();
                    ++counter;
                    lock.leave();
                    lock.leave();
                }
            }));
        }
    }
    EXPECT_EQ(80000, counter);
}

TEST(qelCriticalSection, ACopyIsALockOfItsOwn)
{
    std::unique_ptr<qelCriticalSection> source(new qelCriticalSection);
    source->enter();
    qelCriticalSection copy(*source); // copied while held: nothing of the hold comes along
    EXPECT_TRUE(enteredElsewhereWithin(copy, 5000));

    copy.enter();
    source->leave();
    EXPECT_TRUE(enteredElsewhereWithin(*source, 5000)); // the copy's hold does not block the source
    copy.leave();

    source.reset();
    copy.enter();
    copy.leave();
    EXPECT_TRUE(enteredElsewhereWithin(copy, 5000));
}

TEST(qelCriticalSection, AssignmentChangesNeitherLock)
{
    qelCriticalSection held;
    qelCriticalSection free;
    held.enter();
    free = held;
    EXPECT_TRUE(enteredElsewhereWithin(free, 5000));
    {
        std::unique_ptr<qeltest::Worker> waiter = enterElsewhere(held);
        EXPECT_FALSE(waiter->doneWithin(100)); // the hold stayed where it was

        held = free;
        held = held;
        EXPECT_FALSE(waiter->doneWithin(50));
        held.leave();
        EXPECT_TRUE(waiter->doneWithin(5000));
    }
    free.enter();
    held = free; // assigning from a held lock hands over nothing
    EXPECT_TRUE(enteredElsewhereWithin(held, 5000));
    free.leave();
}

TEST(qelILockable, LocksThroughTheInterfaceAndDestroysTheImplementer)
{
    int destroyed = 0;
    std::unique_ptr<qelILockable> lockable(new Registry(&destroyed));
    lockable->lock();
    lockable->lock();
    lockable->unlock();
    lockable->unlock();
    lockable.reset();
    EXPECT_EQ(1, destroyed);
}
