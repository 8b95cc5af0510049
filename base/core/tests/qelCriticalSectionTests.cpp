#include "qelCriticalSection.h"
#include "qelILockable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace QELLIB;

namespace
{
// A body on a thread of its own. Still running 5 s after the test asks it to end, it aborts the
// program: a lock that never frees fails the test instead of hanging the run.
class Worker
{
public:
    explicit Worker(std::function<void()> body)
    {
        mThread = std::thread([this, body] {
            body();
            std::lock_guard<std::mutex> hold(mLock);
            mDone = true;
            mChanged.notify_all();
        });
    }
    ~Worker()
    {
        if (!doneWithin(5000))
        {
            std::fprintf(stderr, "a thread of the test is stuck\n");
            std::abort();
        }
        mThread.join();
    }
    bool doneWithin(int ms)
    {
        std::unique_lock<std::mutex> hold(mLock);
        return mChanged.wait_for(hold, std::chrono::milliseconds(ms), [this] { return mDone; });
    }

private:
    std::mutex mLock;
    std::condition_variable mChanged;
    bool mDone = false;
    std::thread mThread;
};

// Enters and leaves on another thread; the caller asks whether that has happened.
std::unique_ptr<Worker> enterElsewhere(qelCriticalSection& lock)
{
    return std::unique_ptr<Worker>(new Worker([&lock] {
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
        Worker other([&] {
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
        std::vector<std::unique_ptr<Worker>> workers;
        for (int t = 0; t < 4; ++t)
        {
            workers.emplace_back(new Worker([&] {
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
        std::unique_ptr<Worker> waiter = enterElsewhere(held);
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
