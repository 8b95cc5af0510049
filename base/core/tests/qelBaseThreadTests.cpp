#include "qelBaseThread.h"

#include "qelPlatform.h"
#include "qelPlatformThread.h"
#include "qelTestThreadBodies.h"
#include "qelTestVirtualSlot.h"
#include "qelTestWorker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>

using namespace QELLIB;
using namespace qeltest::threads;

namespace
{
// A direct subclass: its body holds until released, and its own stopThread releases it.
class GatedThread : public qelBaseThread
{
public:
    ~GatedThread() override { stopThread(); }

    void stopThread() override
    {
        if (mReleaseOnStop)
        {
            release.open();
        }
        qelBaseThread::stopThread();
    }
    bool isStopRequested() override { return mReleaseOnStop; }

    static std::ptrdiff_t threadSlot() { return qeltest::slotOf(&GatedThread::thread); }

    std::atomic<int> runs{0};
    std::atomic<int> returned{0};
    std::atomic<uint32> tid{0};
    Latch entered;
    Latch release;
    bool mReleaseOnStop = true;

protected:
    void thread() override
    {
        tid = pt::getCurrentThreadId();
        runs.fetch_add(1);
        entered.open();
        release.waitFor();
        returned.fetch_add(1);
    }
};

// A body that returns at once.
class ShortThread : public qelBaseThread
{
public:
    ~ShortThread() override { stopThread(); }
    bool isStopRequested() override { return false; }
    std::atomic<uint32> tid{0};
    Latch ran;

protected:
    void thread() override
    {
        tid = pt::getCurrentThreadId();
        ran.open();
    }
};

// Runs work on another thread; true when it finished within kBoundMs.
bool finishes(const std::function<void()>& work, int ms = kBoundMs)
{
    qeltest::Worker worker(work);
    return worker.doneWithin(ms);
}
} // namespace

TEST(BaseThread, VirtualSlotsKeepTheirOrder)
{
    // Slots 0 and 1 are the two destructor entries.
    EXPECT_EQ(2, qeltest::slotOf(&qelBaseThread::lock));
    EXPECT_EQ(3, qeltest::slotOf(&qelBaseThread::unlock));
    EXPECT_EQ(4, qeltest::slotOf(&qelBaseThread::isThreadStarted));
    EXPECT_EQ(5, qeltest::slotOf(&qelBaseThread::startThread));
    EXPECT_EQ(6, qeltest::slotOf(&qelBaseThread::stopThread));
    EXPECT_EQ(7, GatedThread::threadSlot());
    EXPECT_EQ(8, qeltest::slotOf(&qelBaseThread::isStopRequested));
}

TEST(BaseThread, NeverStartedStopsAtOnce)
{
    GatedThread thread;
    EXPECT_FALSE(thread.isThreadStarted());
    EXPECT_TRUE(finishes([&] { thread.stopThread(); }));
    EXPECT_FALSE(thread.isThreadStarted());
    EXPECT_EQ(0, thread.runs.load());
}

TEST(BaseThread, StartRunsTheBodyAtHighestPriorityAndStopWaitsForIt)
{
    GatedThread thread;
    thread.mReleaseOnStop = false; // the stop only waits
    ASSERT_TRUE(thread.startThread());
    EXPECT_TRUE(thread.isThreadStarted());
    ASSERT_TRUE(thread.entered.waitFor());
    EXPECT_FALSE(thread.startThread()); // one thread at a time

    ThreadWatch watch(thread.tid.load());
    ASSERT_TRUE(watch.valid());
    // Requested through the layer; whether the system granted it is not examined.
    platform::Handle own = pt::openThread(thread.tid.load());
    EXPECT_EQ(pt::THREAD_PRIORITY_HIGHEST, pt::getThreadPriority(own));
    platform::closeHandle(own);

    {
        qeltest::Worker stopper([&] { thread.stopThread(); });
        EXPECT_FALSE(stopper.doneWithin(50)); // waits for the body
        EXPECT_EQ(0, thread.returned.load());
        thread.release.open();
        EXPECT_TRUE(stopper.doneWithin(kBoundMs));
    }
    EXPECT_EQ(1, thread.returned.load());
    EXPECT_FALSE(thread.isThreadStarted());
    EXPECT_TRUE(watch.ended(0));
    EXPECT_EQ(0u, watch.exitCode());
}

TEST(BaseThread, ABodyThatReturnedStillHoldsTheThreadUntilStopped)
{
    ShortThread thread;
    ASSERT_TRUE(thread.startThread());
    ASSERT_TRUE(thread.ran.waitFor());
    ThreadWatch watch(thread.tid.load());
    EXPECT_TRUE(watch.ended(kBoundMs));
    EXPECT_TRUE(thread.isThreadStarted());
    EXPECT_FALSE(thread.startThread());
    EXPECT_TRUE(finishes([&] { thread.stopThread(); }));
    EXPECT_FALSE(thread.isThreadStarted());
    EXPECT_TRUE(thread.startThread()); // free for a new start
    EXPECT_TRUE(finishes([&] { thread.stopThread(); }));
}

TEST(BaseThread, FailedThreadCreationLeavesItNotStarted)
{
    ShortThread thread;
    pt::failNextThreadCreation(EAGAIN);
    EXPECT_FALSE(thread.startThread());
    EXPECT_FALSE(thread.isThreadStarted());
    EXPECT_TRUE(finishes([&] { thread.stopThread(); }));
    ASSERT_TRUE(thread.startThread());
    EXPECT_TRUE(thread.ran.waitFor());
}

// The handle leaves the object before the wait: a second stop finds none and returns, and a start
// during the pending stop starts a new body.
TEST(BaseThread, AStopPendingOnAnotherThreadHoldsNoHandle)
{
    GatedThread thread;
    thread.mReleaseOnStop = false;
    ASSERT_TRUE(thread.startThread());
    ASSERT_TRUE(thread.entered.waitFor());
    qeltest::Worker stopper([&] { thread.stopThread(); });
    ASSERT_TRUE(eventually([&] { return !thread.isThreadStarted(); }));
    EXPECT_FALSE(stopper.doneWithin(0));
    EXPECT_TRUE(finishes([&] { thread.stopThread(); }));

    ASSERT_TRUE(thread.startThread());
    EXPECT_TRUE(eventually([&] { return thread.runs.load() == 2; }));
    thread.release.open();
    EXPECT_TRUE(stopper.doneWithin(kBoundMs));
    EXPECT_TRUE(finishes([&] { thread.stopThread(); }));
    EXPECT_EQ(2, thread.returned.load());
}

// The body may take the lock while a stop waits for it: the wait holds no lock.
TEST(BaseThread, TheLockIsReentrantAndFreeDuringTheStop)
{
    class LockingThread : public qelBaseThread
    {
    public:
        ~LockingThread() override { stopThread(); }
        bool isStopRequested() override { return stop.load(); }
        void stopThread() override
        {
            stopper = pt::getCurrentThreadId();
            stop = true;
            qelBaseThread::stopThread();
        }
        // The stop lets its lock go before it waits for the body: from then on the body may try.
        // Were the lock kept through the wait, the latch would stay shut and the body give up.
        void unlock() override
        {
            qelBaseThread::unlock();
            if (pt::getCurrentThreadId() == stopper.load())
            {
                stopLetGo.open();
            }
        }
        std::atomic<bool> stop{false};
        std::atomic<uint32> stopper{0};
        std::atomic<int> rounds{0};
        std::atomic<bool> lockedDuringStop{false};
        Latch stopLetGo;

    protected:
        void thread() override
        {
            while (!stop.load())
            {
                lock();
                lock();
                rounds.fetch_add(1);
                unlock();
                unlock();
                pt::sleep(0);
            }
            if (stopLetGo.waitFor())
            {
                // The stop cannot have returned: it waits for this body.
                lock();
                lock();
                lockedDuringStop = true;
                unlock();
                unlock();
            }
        }
    };
    LockingThread thread;
    ASSERT_TRUE(thread.startThread());
    ASSERT_TRUE(eventually([&] { return thread.rounds.load() > 0; }));

    // Held by this thread, the lock keeps the body and another caller out.
    thread.lock();
    int before = thread.rounds.load();
    {
        qeltest::Worker asker([&] { thread.isThreadStarted(); });
        EXPECT_FALSE(asker.doneWithin(50));
        EXPECT_EQ(before, thread.rounds.load());
        thread.unlock();
        EXPECT_TRUE(asker.doneWithin(kBoundMs));
    }
    EXPECT_TRUE(finishes([&] { thread.stopThread(); }));
    EXPECT_TRUE(thread.lockedDuringStop.load());
}
