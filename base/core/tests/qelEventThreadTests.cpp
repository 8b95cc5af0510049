#include "qelEventThread.h"

#include "qelPlatform.h"
#include "qelPlatformEvent.h"
#include "qelPlatformThread.h"
#include "qelTestThreadBodies.h"
#include "qelTestVirtualSlot.h"
#include "qelTestWorker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

using namespace QELLIB;
using namespace qeltest::threads;

namespace
{
// Records every onThreadEvent call; a test may hand each call to a handler first.
class Recorder : public qelEventThread
{
public:
    ~Recorder() override { stopThread(); }

    static std::ptrdiff_t threadSlot() { return qeltest::slotOf(&Recorder::thread); }
    static std::ptrdiff_t onThreadEventSlot() { return qeltest::slotOf(&Recorder::onThreadEvent); }

    // Waits until at least count calls came; a copy of them.
    std::vector<uint32> callsAfter(size_t count, int ms = kBoundMs)
    {
        std::unique_lock<std::mutex> hold(mLock);
        mChanged.wait_for(hold, std::chrono::milliseconds(ms), [&] { return mCalls.size() >= count; });
        return mCalls;
    }

    std::function<void(uint32)> handler; // set before the start
    std::atomic<uint32> bodyTid{0};
    std::atomic<int> bodies{0};       // bodies returned
    std::atomic<bool> offBody{false}; // a call came on another thread than the body's

protected:
    void thread() override
    {
        bodyTid = pt::getCurrentThreadId();
        qelEventThread::thread();
        bodies.fetch_add(1);
    }

    void onThreadEvent(uint32 eventId) override
    {
        if (pt::getCurrentThreadId() != bodyTid.load())
        {
            offBody = true;
        }
        if (handler)
        {
            handler(eventId);
        }
        std::lock_guard<std::mutex> hold(mLock);
        mCalls.push_back(eventId);
        mChanged.notify_all();
    }

private:
    std::mutex mLock;
    std::condition_variable mChanged;
    std::vector<uint32> mCalls;
};

bool finishes(const std::function<void()>& work, int ms = kBoundMs)
{
    qeltest::Worker worker(work);
    return worker.doneWithin(ms);
}
} // namespace

TEST(EventThread, VirtualSlotsKeepTheirOrder)
{
    EXPECT_EQ(2, qeltest::slotOf(&qelEventThread::lock));
    EXPECT_EQ(3, qeltest::slotOf(&qelEventThread::unlock));
    EXPECT_EQ(4, qeltest::slotOf(&qelEventThread::isThreadStarted));
    EXPECT_EQ(5, qeltest::slotOf(&qelEventThread::startThread));
    EXPECT_EQ(6, qeltest::slotOf(&qelEventThread::stopThread));
    EXPECT_EQ(7, Recorder::threadSlot());
    EXPECT_EQ(8, qeltest::slotOf(&qelEventThread::isStopRequested));
    EXPECT_EQ(9, qeltest::slotOf(&qelEventThread::createEvent));
    EXPECT_EQ(10, qeltest::slotOf(&qelEventThread::triggerEvent));
    EXPECT_EQ(11, qeltest::slotOf(&qelEventThread::isEventTriggered));
    EXPECT_EQ(12, Recorder::onThreadEventSlot());
}

TEST(EventThread, TheTableTakesNewIdentifiersUpTo62DerivedEvents)
{
    Recorder thread;
    EXPECT_FALSE(thread.createEvent(0));
    EXPECT_FALSE(thread.createEvent(1));
    EXPECT_TRUE(thread.createEvent(7));
    EXPECT_FALSE(thread.createEvent(7));
    EXPECT_TRUE(thread.createEvent(0xFFFFFFFFu));
    for (uint32 id = 100; id < 160; ++id)
    {
        ASSERT_TRUE(thread.createEvent(id)) << id;
    }
    EXPECT_FALSE(thread.createEvent(160)); // 62 derived events
    EXPECT_FALSE(thread.isEventTriggered(160));

    // Unknown identifiers: nothing to set, nothing set.
    thread.triggerEvent(12345);
    EXPECT_FALSE(thread.isEventTriggered(12345));
    // Events are set and tested before any start; a test does not clear.
    EXPECT_FALSE(thread.isEventTriggered(7));
    thread.triggerEvent(7);
    EXPECT_TRUE(thread.isEventTriggered(7));
    EXPECT_TRUE(thread.isEventTriggered(7));
    EXPECT_FALSE(thread.isEventTriggered(100));
    EXPECT_FALSE(thread.isStopRequested());
    EXPECT_FALSE(thread.isThreadStarted());
}

TEST(EventThread, ATriggerLeadsToOneCallOnTheBodysThread)
{
    Recorder thread;
    ASSERT_TRUE(thread.createEvent(7));
    ASSERT_TRUE(thread.createEvent(9));
    std::atomic<bool> setDuringCall{false};
    thread.handler = [&](uint32 id) {
        if (id == 7)
        {
            setDuringCall = thread.isEventTriggered(7);
        }
    };
    ASSERT_TRUE(thread.startThread());
    EXPECT_TRUE(thread.isThreadStarted());
    thread.triggerEvent(7);
    EXPECT_EQ(std::vector<uint32>{7}, thread.callsAfter(1));
    EXPECT_TRUE(setDuringCall.load());
    EXPECT_TRUE(eventually([&] { return !thread.isEventTriggered(7); }));
    // A second 7 would have come before 9.
    thread.triggerEvent(9);
    EXPECT_EQ((std::vector<uint32>{7, 9}), thread.callsAfter(2));
    EXPECT_FALSE(thread.offBody.load());
    EXPECT_NE(pt::getCurrentThreadId(), thread.bodyTid.load());
}

TEST(EventThread, ATriggerDuringItsOwnCallIsAbsorbed)
{
    Recorder thread;
    ASSERT_TRUE(thread.createEvent(7));
    ASSERT_TRUE(thread.createEvent(9));
    Latch entered;
    Latch release;
    std::atomic<int> sevens{0};
    thread.handler = [&](uint32 id) {
        if (id == 7 && sevens.fetch_add(1) == 0)
        {
            entered.open();
            release.waitFor();
        }
    };
    ASSERT_TRUE(thread.startThread());
    thread.triggerEvent(7);
    ASSERT_TRUE(entered.waitFor());
    thread.triggerEvent(7);
    EXPECT_TRUE(thread.isEventTriggered(7));
    thread.triggerEvent(9);
    release.open();
    // Had the second 7 survived the reset, it would have come before 9.
    EXPECT_EQ((std::vector<uint32>{7, 9}), thread.callsAfter(2));
    EXPECT_TRUE(eventually([&] { return !thread.isEventTriggered(7) && !thread.isEventTriggered(9); }));
    EXPECT_EQ(1, sevens.load());
}

TEST(EventThread, SetEventsAreServedInOrderOfCreation)
{
    Recorder thread;
    ASSERT_TRUE(thread.createEvent(9));
    ASSERT_TRUE(thread.createEvent(7));
    ASSERT_TRUE(thread.createEvent(8));
    thread.triggerEvent(8);
    thread.triggerEvent(7);
    thread.triggerEvent(9);
    ASSERT_TRUE(thread.startThread());
    EXPECT_EQ((std::vector<uint32>{9, 7, 8}), thread.callsAfter(3));
}

// The body reads the table without the lock while other threads append to it.
TEST(EventThread, EventsCreatedWhileTheBodyWaitsAreServed)
{
    Recorder thread;
    ASSERT_TRUE(thread.createEvent(7));
    ASSERT_TRUE(thread.startThread());
    thread.triggerEvent(7);
    ASSERT_EQ(1u, thread.callsAfter(1).size()); // the body is in its loop

    std::atomic<bool> creating{true};
    {
        qeltest::Worker creator([&] {
            for (uint32 id = 100; id < 161; ++id)
            {
                EXPECT_TRUE(thread.createEvent(id));
                thread.triggerEvent(id);
            }
            creating = false;
        });
        // Meanwhile triggers of an older event keep the body busy.
        while (creating.load())
        {
            thread.triggerEvent(7);
            pt::sleep(0);
        }
        EXPECT_TRUE(creator.doneWithin(kBoundMs));
    }
    EXPECT_FALSE(thread.createEvent(161)); // full
    std::vector<uint32> calls;
    ASSERT_TRUE(eventually([&] {
        calls = thread.callsAfter(0, 0);
        std::map<uint32, int> seen;
        for (uint32 id : calls)
        {
            seen[id]++;
        }
        return seen.size() == 62;
    }));
    std::map<uint32, int> seen;
    for (uint32 id : calls)
    {
        seen[id]++;
    }
    for (uint32 id = 100; id < 161; ++id)
    {
        EXPECT_EQ(1, seen[id]) << id;
    }
    EXPECT_FALSE(thread.offBody.load());
}

TEST(EventThread, StopEndsTheBodyAndStaysRequested)
{
    Recorder thread;
    ASSERT_TRUE(thread.startThread());
    EXPECT_FALSE(thread.isStopRequested());
    ASSERT_TRUE(finishes([&] { thread.stopThread(); }));
    EXPECT_EQ(1, thread.bodies.load()); // returned before the stop did
    EXPECT_FALSE(thread.isThreadStarted());
    EXPECT_TRUE(thread.isStopRequested());
    EXPECT_TRUE(finishes([&] { thread.stopThread(); }));
    EXPECT_TRUE(thread.isStopRequested());

    // A restarted body returns at once and serves nothing.
    ASSERT_TRUE(thread.createEvent(7));
    thread.triggerEvent(7);
    ASSERT_TRUE(thread.startThread());
    EXPECT_TRUE(eventually([&] { return thread.bodies.load() == 2; }));
    EXPECT_TRUE(thread.isThreadStarted());
    EXPECT_TRUE(finishes([&] { thread.stopThread(); }));
    EXPECT_TRUE(thread.callsAfter(0, 0).empty());
    EXPECT_TRUE(thread.isEventTriggered(7));
}

TEST(EventThread, NeverStartedStopsAtOnce)
{
    Recorder thread;
    EXPECT_TRUE(finishes([&] { thread.stopThread(); }));
    EXPECT_TRUE(thread.isStopRequested());
    EXPECT_EQ(0, thread.bodies.load());
}

// The body is not blocked by a stop that waits for it: onThreadEvent may still take the lock and
// trigger events, and the stop completes once it returns.
TEST(EventThread, StopDuringACallThatLocksAndTriggers)
{
    Recorder thread;
    ASSERT_TRUE(thread.createEvent(7));
    ASSERT_TRUE(thread.createEvent(9));
    Latch entered;
    std::atomic<bool> sawStop{false};
    thread.handler = [&](uint32 id) {
        if (id == 7)
        {
            entered.open();
            sawStop = eventually([&] { return thread.isStopRequested(); });
            thread.lock();
            thread.triggerEvent(9);
            thread.unlock();
        }
    };
    ASSERT_TRUE(thread.startThread());
    thread.triggerEvent(7);
    ASSERT_TRUE(entered.waitFor());
    EXPECT_TRUE(finishes([&] { thread.stopThread(); }));
    EXPECT_TRUE(sawStop.load());
    EXPECT_EQ(1, thread.bodies.load());
    // The stop event comes before 9.
    EXPECT_EQ(std::vector<uint32>{7}, thread.callsAfter(0, 0));
    EXPECT_TRUE(thread.isEventTriggered(9));
}

// Without its two built-in events the body could not be woken or stopped: it returns at once.
TEST(EventThread, WithoutItsBuiltInEventsTheBodyReturnsAtOnce)
{
    platform::sync::failNextEventCreation(ENOMEM); // the wake-up event
    Recorder thread;
    EXPECT_TRUE(thread.createEvent(7));
    ASSERT_TRUE(thread.startThread());
    EXPECT_TRUE(eventually([&] { return thread.bodies.load() == 1; }));
    EXPECT_TRUE(finishes([&] { thread.stopThread(); }));
    EXPECT_FALSE(thread.isThreadStarted());
}

TEST(EventThread, FailedThreadCreationLeavesItNotStarted)
{
    Recorder thread;
    pt::failNextThreadCreation(EAGAIN);
    EXPECT_FALSE(thread.startThread());
    EXPECT_FALSE(thread.isThreadStarted());
    EXPECT_TRUE(finishes([&] { thread.stopThread(); }));
}

// Destroyed while started, through a pointer to the base: stops, then closes its events.
TEST(EventThread, DestroyingAStartedThreadStopsIt)
{
    Recorder* thread = new Recorder;
    ASSERT_TRUE(thread->createEvent(7));
    ASSERT_TRUE(thread->startThread());
    thread->triggerEvent(7);
    ASSERT_EQ(1u, thread->callsAfter(1).size());
    EXPECT_TRUE(finishes([&] { delete static_cast<qelBaseThread*>(thread); }));
}
