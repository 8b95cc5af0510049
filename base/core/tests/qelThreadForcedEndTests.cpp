#include "qelThread.h"

#include "qelTestThreadBodies.h"
#include "qelTestWorker.h"

#include <gtest/gtest.h>

#include <memory>

using namespace QELLIB;
using namespace qeltest::threads;

namespace
{
// stopThread on another thread, bounded; returns the milliseconds it took (-1 when stuck).
long long timedStop(qelThread& thread, uint32 timeoutMs)
{
    Clock::time_point start = Clock::now();
    std::atomic<long long> took{-1};
    qeltest::Worker worker([&] {
        thread.stopThread(timeoutMs);
        took = msSince(start);
    });
    EXPECT_TRUE(worker.doneWithin(kBoundMs)) << "stopThread did not return";
    return took.load();
}

// Ignores the stop flag for a while, then returns by itself.
class SlowBody : public qelIRunnable
{
public:
    void run() override
    {
        tid = pt::getCurrentThreadId();
        started = true;
        for (int i = 0; i < 25; ++i)
        {
            qelThread::sleep(10);
        }
    }
    std::atomic<bool> started{false};
    std::atomic<uint32> tid{0};
};

// Spins without a blocking call until let go, then sleeps for good.
class SpinningBody : public qelIRunnable
{
public:
    void run() override
    {
        tid = pt::getCurrentThreadId();
        started = true;
        while (!go.load())
        {
        }
        for (;;)
        {
            qelThread::sleep(5);
        }
    }
    std::atomic<bool> go{false};
    std::atomic<bool> started{false};
    std::atomic<uint32> tid{0};
};

// Stops another thread from its body.
class StoppingBody : public qelIRunnable
{
public:
    void run() override
    {
        tid = pt::getCurrentThreadId();
        started = true;
        other->stopThread();
        passed = true;
    }
    qelThread* other = nullptr;
    std::atomic<bool> started{false};
    std::atomic<bool> passed{false};
    std::atomic<uint32> tid{0};
};

// Deletes another thread from its body, then sleeps for good.
class DeletingBody : public qelIRunnable
{
public:
    void run() override
    {
        tid = pt::getCurrentThreadId();
        started = true;
        delete other;
        deleted = true;
        for (;;)
        {
            qelThread::sleep(5);
        }
    }
    qelThread* other = nullptr;
    std::atomic<bool> started{false};
    std::atomic<bool> deleted{false};
    std::atomic<uint32> tid{0};
};
} // namespace

TEST(ThreadForcedEnd, ABodyIgnoringTheFlagEndsWith255AfterGraceAndTimeout)
{
    for (uint32 timeout : {0u, 150u})
    {
        IgnoringBody body;
        std::unique_ptr<qelThread> thread(qelThread::createThread(&body));
        ASSERT_TRUE(thread->startThread());
        ASSERT_TRUE(eventually([&] { return body.started.load(); }));
        ThreadWatch watch(body.tid.load());
        ASSERT_TRUE(watch.valid());

        long long took = timedStop(*thread, timeout);
        EXPECT_GE(took, kGraceMs + static_cast<long long>(timeout)) << timeout;
        EXPECT_TRUE(watch.ended(0));
        EXPECT_EQ(255u, watch.exitCode());
        EXPECT_TRUE(body.unwound.load()); // unlike Windows, the body is unwound
        EXPECT_FALSE(thread->isThreadStarted());
        EXPECT_TRUE(thread->isStopRequested());
        EXPECT_FALSE(thread->isRunning());
    }
}

TEST(ThreadForcedEnd, AnInfiniteStopNeverForces)
{
    SlowBody body;
    std::unique_ptr<qelThread> thread(qelThread::createThread(&body));
    ASSERT_TRUE(thread->startThread());
    ASSERT_TRUE(eventually([&] { return body.started.load(); }));
    ThreadWatch watch(body.tid.load());
    ASSERT_TRUE(watch.valid());
    EXPECT_GE(timedStop(*thread, 0xFFFFFFFF), kGraceMs);
    EXPECT_TRUE(watch.ended(0));
    EXPECT_EQ(0u, watch.exitCode());
}

TEST(ThreadForcedEnd, AStopInTimeLeavesExitCodeZero)
{
    PollingBody body;
    std::unique_ptr<qelThread> thread(qelThread::createThread(&body));
    body.owner = thread.get();
    ASSERT_TRUE(thread->startThread());
    ASSERT_TRUE(eventually([&] { return body.started.load(); }));
    ThreadWatch watch(body.tid.load());
    EXPECT_GE(timedStop(*thread, static_cast<uint32>(kBoundMs)), kGraceMs);
    EXPECT_TRUE(watch.ended(0));
    EXPECT_EQ(0u, watch.exitCode());
    EXPECT_EQ(1, body.returned.load());
}

TEST(ThreadForcedEnd, ABodyThatNeverBlocksIsEndedOnlyWhenItBlocks)
{
    SpinningBody body;
    std::unique_ptr<qelThread> thread(qelThread::createThread(&body));
    ASSERT_TRUE(thread->startThread());
    ASSERT_TRUE(eventually([&] { return body.started.load(); }));
    ThreadWatch watch(body.tid.load());

    qeltest::Worker stopper([&] { thread->stopThread(0); });
    EXPECT_FALSE(stopper.doneWithin(300)); // the forced end waits for a blocking call
    EXPECT_TRUE(thread->isRunning());
    body.go = true;
    ASSERT_TRUE(stopper.doneWithin(kBoundMs));
    EXPECT_TRUE(watch.ended(0));
    EXPECT_EQ(255u, watch.exitCode());
    EXPECT_FALSE(thread->isThreadStarted());
}

TEST(ThreadForcedEnd, AForcedEndInsideStopLeavesTheLockAndTheHandle)
{
    IgnoringBody innerBody;
    std::unique_ptr<qelThread> inner(qelThread::createThread(&innerBody));
    ASSERT_TRUE(inner->startThread());
    ASSERT_TRUE(eventually([&] { return innerBody.started.load(); }));
    ThreadWatch innerWatch(innerBody.tid.load());

    // The outer body waits in the inner thread's stop without limit; ending it by force unwinds
    // through that stop, which must pass the unwinding on and leave its lock.
    StoppingBody outerBody;
    outerBody.other = inner.get();
    std::unique_ptr<qelThread> outer(qelThread::createThread(&outerBody));
    ASSERT_TRUE(outer->startThread());
    ASSERT_TRUE(eventually([&] { return outerBody.started.load(); }));
    ThreadWatch outerWatch(outerBody.tid.load());
    ASSERT_TRUE(eventually([&] { return inner->isStopRequested(); }));

    EXPECT_GE(timedStop(*outer, 0), kGraceMs);
    EXPECT_TRUE(outerWatch.ended(0));
    EXPECT_EQ(255u, outerWatch.exitCode());
    EXPECT_FALSE(outerBody.passed.load());

    EXPECT_TRUE(inner->isThreadStarted()); // the interrupted stop left the handle
    EXPECT_TRUE(inner->isRunning());
    EXPECT_GE(timedStop(*inner, 0), kGraceMs); // and its lock: this stop goes through
    EXPECT_TRUE(innerWatch.ended(0));
    EXPECT_EQ(255u, innerWatch.exitCode());
    EXPECT_FALSE(inner->isThreadStarted());
}

TEST(ThreadForcedEnd, AForcedEndWaitsWhileTheBodyDestroysAThread)
{
    IgnoringBody victimBody;
    qelThread* victim = qelThread::createThread(&victimBody);
    ASSERT_TRUE(victim->startThread());
    ASSERT_TRUE(eventually([&] { return victimBody.started.load(); }));
    ThreadWatch victimWatch(victimBody.tid.load());

    DeletingBody body;
    body.other = victim;
    std::unique_ptr<qelThread> thread(qelThread::createThread(&body));
    ASSERT_TRUE(thread->startThread());
    ASSERT_TRUE(eventually([&] { return body.started.load(); }));
    ThreadWatch watch(body.tid.load());

    // The body sits in the victim's destructor, which waits for the victim without limit. A
    // forced end there would unwind out of a destructor and abort the process: it waits.
    qeltest::Worker stopper([&] { thread->stopThread(0); });
    EXPECT_FALSE(stopper.doneWithin(300));
    EXPECT_FALSE(watch.ended(0));
    EXPECT_FALSE(body.deleted.load());

    victimWatch.terminate();
    ASSERT_TRUE(stopper.doneWithin(kBoundMs));
    EXPECT_TRUE(body.deleted.load()); // the destructor finished, then the forced end acted
    EXPECT_TRUE(watch.ended(0));
    EXPECT_EQ(255u, watch.exitCode());
    EXPECT_EQ(255u, victimWatch.exitCode());
}
