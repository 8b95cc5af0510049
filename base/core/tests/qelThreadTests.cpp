/*
 * Exercises the lifecycle of qelThread objects: creation with or without a body, start, request
 * and stop, deletion, priority and sleep. Each stop that could hang runs on a qeltest::Worker,
 * through timedStop or doneWithin, so a lost stop shows up as a missed kBoundMs bound rather than
 * a hung suite. Timings are checked against kGraceMs: stopping an object that holds a thread takes
 * at least that long, while one without a thread returns sooner. Every test points the body's
 * owner at its thread object before starting it. The concurrent tests start, stop and delete from
 * several workers at once.
 */
#include "qelThread.h"

#include "qelTestThreadBodies.h"
#include "qelTestWorker.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

using namespace QELLIB;
using namespace qeltest::threads;

namespace
{
// A thread whose body uses a member of its own, and so stops in its own destructor.
class CountingThread : public qelThread
{
public:
    // Stopping here, before this class's members are destroyed, keeps run() from reading mStep and
    // mTicks after they are gone. The base destructor only runs after these members have already
    // been destroyed.
    ~CountingThread() override { stopThread(); }
    void run() override
    {
        while (!isStopRequested())
        {
            // mStep keeps its 64 elements on the heap, so a body that outlived the object would
            // read freed storage here.
            mTicks.fetch_add(mStep[0]); // members the body must not outlive
            qelThread::sleep(1);
        }
        // Adds one for each run() that reached its end; null when the test does not count returns.
        if (mReturns != nullptr)
        {
            mReturns->fetch_add(1);
        }
    }
    std::vector<int> mStep = std::vector<int>(64, 1);
    // Raised by the body while it loops; a test waits for more than two ticks to know the loop is
    // live.
    std::atomic<int> mTicks{0};
    // Points at a counter owned by the test, which must outlive the thread.
    std::atomic<int>* mReturns = nullptr;
};

// Records the time-outs that stopThread() passes down.
class RecordingThread : public qelThread
{
public:
    ~RecordingThread() override { stopThread(); }
    void run() override {}
    // Records each time-out before forwarding it, so a test can see what the no-argument
    // stopThread passes through the virtual call. The using declaration below keeps that overload
    // visible, since this override would otherwise hide it.
    void stopThread(uint32 timeoutMs) override
    {
        mTimeouts.push_back(timeoutMs);
        qelThread::stopThread(timeoutMs);
    }
    using qelThread::stopThread;
    // One entry per stopThread call that reached this override, in call order.
    std::vector<uint32> mTimeouts;
};

// A setPriority that throws once armed.
class ThrowingPriorityThread : public qelThread
{
public:
    ~ThrowingPriorityThread() override { stopThread(); }
    void run() override
    {
        while (!isStopRequested())
        {
            qelThread::sleep(1);
        }
    }
    // Once armed, throws instead of applying the priority. startThread calls this after the thread
    // is created, so arming it makes a start fail halfway through.
    void setPriority(Priority priority) override
    {
        if (mArmed)
        {
            throw std::runtime_error("refused");
        }
        qelThread::setPriority(priority);
    }
    // Set by the test before startThread; while false, setPriority passes straight to the base.
    bool mArmed = false;
};

// stopThread on another thread, bounded; returns the milliseconds it took (-1 when stuck).
long long timedStop(qelThread& thread, uint32 timeoutMs = 0xFFFFFFFF)
{
    // The clock starts before the worker, so the measured time includes any delay in launching it.
    // took stays -1 if the stop has not finished when doneWithin gives up. The default time-out is
    // the value the no-argument stopThread passes, as
    // StopWithoutArgumentsPassesInfiniteThroughTheVirtualTable checks.
    Clock::time_point start = Clock::now();
    std::atomic<long long> took{-1};
    qeltest::Worker worker([&] {
        thread.stopThread(timeoutMs);
        took = msSince(start);
    });
    EXPECT_TRUE(worker.doneWithin(kBoundMs)) << "stopThread did not return";
    return took.load();
}
} // namespace

// A default Priority holds 0, which has no text. Five named rows exist, and assigning a name gives
// its row's value, so "Lowest" yields 5 and Normal is 3.
TEST(Thread, PriorityRowsAreTheFiveSystemLevels)
{
    qelThread::Priority priority;
    EXPECT_EQ(0, priority.getValue());
    EXPECT_STREQ("", priority.toString());
    EXPECT_EQ(5, priority.getNumValues());
    priority = "Lowest";
    EXPECT_EQ(5, priority.getValue());
    priority = qelThread::Priority::Highest;
    EXPECT_STREQ("Highest", priority.toString());
    EXPECT_EQ(3, static_cast<int>(qelThread::Priority::Normal));
}

TEST(Thread, ANewObjectIsNotStartedAndStopsAtOnce)
{
    // With a null body the object has nothing to run, yet it reports the Normal priority and
    // counts as stopped from the start.
    std::unique_ptr<qelThread> thread(qelThread::createThread(nullptr));
    ASSERT_NE(nullptr, thread);
    EXPECT_FALSE(thread->isThreadStarted());
    EXPECT_TRUE(thread->isStopRequested());
    EXPECT_FALSE(thread->isRunning());
    EXPECT_EQ(qelThread::Priority::Normal, thread->getPriority());
    // No grace without a thread.
    EXPECT_LT(timedStop(*thread), kGraceMs);
    EXPECT_LT(timedStop(*thread, 0), kGraceMs);
}

TEST(Thread, StartRunsTheBodyOnceAndStopWaitsForIt)
{
    PollingBody body;
    std::unique_ptr<qelThread> thread(qelThread::createThread(&body));
    body.owner = thread.get();
    ASSERT_TRUE(thread->startThread());
    // The first start holds a thread until stopThread, so a second start returns false while the
    // body runs.
    EXPECT_FALSE(thread->startThread()); // one thread only
    ASSERT_TRUE(eventually([&] { return body.started.load(); }));
    EXPECT_TRUE(thread->isThreadStarted());
    EXPECT_TRUE(thread->isRunning());
    EXPECT_FALSE(thread->isStopRequested());
    // The body records the id of the thread it runs on, which must differ from the test thread's.
    EXPECT_NE(pt::getCurrentThreadId(), body.tid.load());

    // The body has been polling for the stop since it began, yet the stop still waits out the full
    // grace.
    long long took = timedStop(*thread);
    EXPECT_GE(took, kGraceMs);
    EXPECT_EQ(1, body.runs.load());
    EXPECT_EQ(1, body.returned.load());
    EXPECT_FALSE(thread->isThreadStarted());
    EXPECT_FALSE(thread->isRunning());
    EXPECT_TRUE(thread->isStopRequested());

    // A stopped object starts again on a new thread.
    body.started = false;
    // started was cleared first, so eventually waits for the second run instead of seeing the
    // first run's flag.
    ASSERT_TRUE(thread->startThread());
    ASSERT_TRUE(eventually([&] { return body.started.load(); }));
    EXPECT_GE(timedStop(*thread), kGraceMs);
    EXPECT_EQ(2, body.runs.load());
    EXPECT_EQ(2, body.returned.load());
}

TEST(Thread, ABodyThatReturnedByItselfKeepsTheObjectStartedUntilTheStop)
{
    std::unique_ptr<qelThread> thread(qelThread::createThread(nullptr));
    ASSERT_TRUE(thread->startThread());
    // A null body finishes at once: isRunning turns false while isThreadStarted stays true. So the
    // object still refuses a second start until stopThread releases it.
    ASSERT_TRUE(eventually([&] { return !thread->isRunning(); }));
    EXPECT_TRUE(thread->isThreadStarted());
    EXPECT_FALSE(thread->isStopRequested());
    EXPECT_FALSE(thread->startThread());

    // The grace is taken also now.
    EXPECT_GE(timedStop(*thread), kGraceMs);
    EXPECT_FALSE(thread->isThreadStarted());
    // After the stop, the same object accepts a new start.
    EXPECT_TRUE(thread->startThread());
    EXPECT_TRUE(thread->isThreadStarted());
}

TEST(Thread, StopWithoutArgumentsPassesInfiniteThroughTheVirtualTable)
{
    // Both calls, before and after the start, go through the override and record 0xFFFFFFFF.
    RecordingThread thread;
    thread.stopThread();
    ASSERT_TRUE(thread.startThread());
    thread.stopThread();
    EXPECT_EQ((std::vector<uint32>{0xFFFFFFFFu, 0xFFFFFFFFu}), thread.mTimeouts);
}

TEST(Thread, AStopRightAfterAStartIsNeverLost)
{
    // Several owners at once, each starting and stopping at once: a lost stop leaves a body
    // polling for good, and the bounded stop fails.
    const int kOwners = 8;
    const int kRounds = 6;
    std::vector<std::unique_ptr<PollingBody>> bodies;
    std::vector<std::unique_ptr<qelThread>> threads;
    // Each object gets its own body, and both stay alive until the end of the test, after the
    // owners have finished.
    for (int i = 0; i < kOwners; ++i)
    {
        bodies.emplace_back(new PollingBody);
        threads.emplace_back(qelThread::createThread(bodies.back().get()));
        bodies.back()->owner = threads.back().get();
    }
    std::atomic<int> failedStarts{0};
    {
        std::vector<std::unique_ptr<qeltest::Worker>> owners;
        for (int i = 0; i < kOwners; ++i)
        {
            qelThread* thread = threads[i].get();
            // Each owner drives one object through 6 rounds of a start followed at once by a stop,
            // so the stop often arrives before the body has begun polling.
            owners.emplace_back(new qeltest::Worker([thread, &failedStarts] {
                for (int round = 0; round < kRounds; ++round)
                {
                    if (!thread->startThread())
                    {
                        failedStarts.fetch_add(1);
                    }
                    thread->stopThread();
                }
            }));
        }
        for (auto& owner : owners)
        {
            EXPECT_TRUE(owner->doneWithin(kBoundMs)) << "a stop was lost";
        }
    }
    // Every stopThread returned before the next start, so no start should find the object still
    // held. Each body then ran and returned exactly kRounds times.
    EXPECT_EQ(0, failedStarts.load());
    for (auto& body : bodies)
    {
        EXPECT_EQ(kRounds, body->runs.load());
        EXPECT_EQ(kRounds, body->returned.load());
    }
}

TEST(Thread, CreateStartDeleteAtOnceRepeatedly)
{
    const int kOwners = 6;
    const int kRounds = 5;
    std::vector<std::unique_ptr<qeltest::Worker>> owners;
    std::atomic<int> bodiesRun{0};
    std::atomic<int> bodiesReturned{0};
    std::atomic<int> derivedReturned{0};
    for (int i = 0; i < kOwners; ++i)
    {
        // The workers run concurrently, each repeatedly creating, starting and deleting objects
        // without waiting for the body to begin.
        owners.emplace_back(new qeltest::Worker([&] {
            for (int round = 0; round < kRounds; ++round)
            {
                // Through createThread: the indirect thread stops before its run() goes.
                PollingBody body;
                // The body lives on this lambda's stack, so delete must stop the thread before the
                // round ends. Otherwise the thread would use a destroyed body.
                qelThread* thread = qelThread::createThread(&body);
                body.owner = thread;
                thread->startThread();
                delete thread;
                // Read after delete: each round must add exactly one run and one return, so the
                // totals reach 6 x 5 = 30. A start whose body never ran would show as a shortfall.
                bodiesRun.fetch_add(body.runs.load());
                bodiesReturned.fetch_add(body.returned.load());

                // A derived class stopping in its own destructor.
                CountingThread* derived = new CountingThread;
                derived->mReturns = &derivedReturned;
                derived->startThread();
                // CountingThread stops in its own destructor, so run() leaves before mStep and
                // mTicks are destroyed and adds one to derivedReturned.
                delete derived;
            }
        }));
    }
    for (auto& owner : owners)
    {
        EXPECT_TRUE(owner->doneWithin(kBoundMs));
    }
    // Destroys the workers before the totals are read.
    owners.clear();
    EXPECT_EQ(kOwners * kRounds, bodiesRun.load());
    EXPECT_EQ(kOwners * kRounds, bodiesReturned.load());
    EXPECT_EQ(kOwners * kRounds, derivedReturned.load());
}

TEST(Thread, DeletingWaitsUntilTheRunnableHasSeenTheStop)
{
    PollingBody body;
    qelThread* thread = qelThread::createThread(&body);
    body.owner = thread;
    ASSERT_TRUE(thread->startThread());
    ASSERT_TRUE(eventually([&] { return body.started.load(); }));
    EXPECT_EQ(0, body.returned.load());

    Clock::time_point start = Clock::now();
    std::atomic<int> returnedAtDelete{-1};
    // Deleting on a worker lets a hanging destructor fail the bound instead of blocking the test.
    // body.returned is read right after delete returns.
    qeltest::Worker worker([&] {
        delete thread;
        returnedAtDelete = body.returned.load();
    });
    ASSERT_TRUE(worker.doneWithin(kBoundMs));
    EXPECT_GE(msSince(start), kGraceMs);
    // 1 means the destructor waited until the body had seen the stop and returned, not merely
    // until the stop was asked for.
    EXPECT_EQ(1, returnedAtDelete.load());
}

TEST(Thread, ADerivedBodyStopsInItsOwnDestructor)
{
    std::atomic<int> returns{0};
    std::unique_ptr<CountingThread> thread(new CountingThread);
    thread->mReturns = &returns;
    ASSERT_TRUE(thread->startThread());
    // More than two ticks shows the loop is running before the object is destroyed.
    ASSERT_TRUE(eventually([&] { return thread->mTicks.load() > 2; }));
    EXPECT_EQ(0, returns.load());
    Clock::time_point start = Clock::now();
    // reset runs the CountingThread destructor on the worker. It must take at least the grace and
    // leave returns at 1.
    qeltest::Worker worker([&] { thread.reset(); });
    EXPECT_TRUE(worker.doneWithin(kBoundMs));
    EXPECT_GE(msSince(start), kGraceMs);
    EXPECT_EQ(1, returns.load());
}

TEST(Thread, AFailedCreationLeavesTheObjectNotStarted)
{
    PollingBody body;
    std::unique_ptr<qelThread> thread(qelThread::createThread(&body));
    body.owner = thread.get();
    // Makes the next thread creation fail with EAGAIN, so only the first startThread below is
    // affected.
    pt::failNextThreadCreation(EAGAIN);
    EXPECT_FALSE(thread->startThread());
    EXPECT_FALSE(thread->isThreadStarted());
    EXPECT_FALSE(thread->isRunning());
    EXPECT_TRUE(thread->isStopRequested()); // the flag set for the start is cleared again
    // Nothing was created, so the stop finds no thread and returns before the grace; the body
    // never ran.
    EXPECT_LT(timedStop(*thread), kGraceMs);
    EXPECT_EQ(0, body.runs.load());

    // The failure leaves nothing behind: the next start creates a thread as usual.
    ASSERT_TRUE(thread->startThread());
    ASSERT_TRUE(eventually([&] { return body.started.load(); }));
    EXPECT_GE(timedStop(*thread), kGraceMs);
    EXPECT_EQ(1, body.runs.load());
}

TEST(Thread, AnExceptionInsideStartIsSwallowedAndTheThreadStaysHeld)
{
    ThrowingPriorityThread thread;
    thread.mArmed = true;
    // Here startThread returns false although a thread was created, and the object keeps holding
    // it.
    EXPECT_FALSE(thread.startThread()); // created, then setPriority threw
    EXPECT_TRUE(thread.isThreadStarted());
    EXPECT_FALSE(thread.startThread());
    // The lock was left: a stop from another thread goes through.
    EXPECT_GE(timedStop(thread), kGraceMs);
    EXPECT_FALSE(thread.isThreadStarted());
    // Disarmed, setPriority no longer throws, so a fresh start succeeds.
    thread.mArmed = false;
    EXPECT_TRUE(thread.startThread());
    EXPECT_GE(timedStop(thread), kGraceMs);
}

TEST(Thread, APriorityGivenBeforeTheStartIsAppliedWhenTheBodyBegins)
{
    // base is the process nice value; each row's nice is an offset from it.
    const int base = niceOfProcess();
    struct Case
    {
        int priority;
        sint32 system;
        int niceOffset;
    };
    // 0 and 9 are no rows: stored, never applied, so the thread runs at Normal. Raising needs
    // privilege; refused, the thread keeps the nice value it was created with.
    const Case cases[] = {{qelThread::Priority::Highest, pt::THREAD_PRIORITY_HIGHEST, -10},
                          {qelThread::Priority::AboveNormal, pt::THREAD_PRIORITY_ABOVE_NORMAL, -5},
                          {qelThread::Priority::Normal, pt::THREAD_PRIORITY_NORMAL, 0},
                          {qelThread::Priority::BelowNormal, pt::THREAD_PRIORITY_BELOW_NORMAL, 5},
                          {qelThread::Priority::Lowest, pt::THREAD_PRIORITY_LOWEST, 10},
                          {9, pt::THREAD_PRIORITY_NORMAL, 0},
                          {0, pt::THREAD_PRIORITY_NORMAL, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.priority);
        // For example, with base 0 and BelowNormal, wanted is 5; if mayTakeNice allows 5 the body
        // must see 5, otherwise it keeps base. For Highest, wanted is -10, which is refused
        // without privilege, leaving expected at base.
        const int wanted = clampNice(base + c.niceOffset);
        const int expected = mayTakeNice(wanted) ? wanted : base;
        PollingBody body;
        std::unique_ptr<qelThread> thread(qelThread::createThread(&body));
        body.owner = thread.get();
        thread->setPriority(c.priority);
        // getPriority reports the stored value, even 0 or 9, both before the start and after it.
        EXPECT_EQ(c.priority, thread->getPriority().getValue());
        ASSERT_TRUE(thread->startThread());
        ASSERT_TRUE(eventually([&] { return body.started.load(); }));
        ThreadWatch watch(body.tid.load());
        // ThreadWatch reads the system priority of the body's thread, which must match the row.
        EXPECT_EQ(c.system, watch.priority());
        EXPECT_EQ(expected, body.nice.load());
        EXPECT_EQ(c.priority, thread->getPriority().getValue());
        thread->stopThread();
    }
}

TEST(Thread, APriorityChangedWhileRunningIsAppliedOnlyForRows)
{
    const int base = niceOfProcess();
    PollingBody body;
    std::unique_ptr<qelThread> thread(qelThread::createThread(&body));
    body.owner = thread.get();
    ASSERT_TRUE(thread->startThread());
    ASSERT_TRUE(eventually([&] { return body.started.load(); }));
    uint32 tid = body.tid.load();
    ThreadWatch watch(tid);
    EXPECT_EQ(base, niceOfThread(tid));

    // While the thread runs, a row takes effect at once: BelowNormal moves the thread's nice to
    // base + 5, clamped.
    thread->setPriority(qelThread::Priority::BelowNormal);
    EXPECT_EQ(qelThread::Priority::BelowNormal, thread->getPriority());
    EXPECT_EQ(clampNice(base + 5), niceOfThread(tid));

    // 0 is stored and reported, but the nice stays at base + 5 from the last row.
    thread->setPriority(0);
    EXPECT_EQ(0, thread->getPriority().getValue());
    EXPECT_EQ(clampNice(base + 5), niceOfThread(tid));

    thread->setPriority(qelThread::Priority::Lowest);
    EXPECT_EQ(clampNice(base + 10), niceOfThread(tid));

    // Raising: reported at once and always asked of the system, granted only with privilege.
    const bool mayRaise = mayTakeNice(clampNice(base - 10));
    thread->setPriority(qelThread::Priority::Highest);
    EXPECT_EQ(qelThread::Priority::Highest, thread->getPriority());
    EXPECT_EQ(pt::THREAD_PRIORITY_HIGHEST, watch.priority());
    // Without privilege the raise is refused and the nice stays at base + 10 from Lowest. For
    // example, base 0 gives 10 rather than -10.
    EXPECT_EQ(mayRaise ? clampNice(base - 10) : clampNice(base + 10), niceOfThread(tid)) << "may raise: " << mayRaise;
    thread->stopThread();
}

TEST(Thread, SleepLastsAtLeastItsTime)
{
    // Covers 0, 1 and 40 ms; msSince must never read less than the requested time.
    for (uint32 ms : {0u, 1u, 40u})
    {
        Clock::time_point start = Clock::now();
        qelThread::sleep(ms);
        EXPECT_GE(msSince(start), static_cast<long long>(ms));
    }
}

TEST(Thread, RequestStopTurnsTheFlagAndLeavesTheThreadHeld)
{
    PollingBody body;
    std::unique_ptr<qelThread> thread(qelThread::createThread(&body));
    body.owner = thread.get();

    // Without a thread there is nothing to ask: a later start runs as usual.
    thread->requestStop();
    EXPECT_TRUE(thread->isStopRequested());
    // startThread clears the flag the request set, so the body starts polling as usual.
    ASSERT_TRUE(thread->startThread());
    EXPECT_FALSE(thread->isStopRequested());
    ASSERT_TRUE(eventually([&] { return body.started.load(); }));

    thread->requestStop();
    EXPECT_TRUE(thread->isStopRequested());
    // The body sees the request and returns, but the object stays started and refuses a new start
    // until stopThread.
    ASSERT_TRUE(eventually([&] { return body.returned.load() == 1; }));
    EXPECT_TRUE(thread->isThreadStarted());
    EXPECT_FALSE(thread->startThread());
    thread->requestStop(); // again: harmless
    // The stop releases the thread the request left held; the body ran only once.
    timedStop(*thread);
    EXPECT_FALSE(thread->isThreadStarted());
    EXPECT_EQ(1, body.runs.load());
}

TEST(Thread, AStopAfterARequestStillEndsTheGraceCountedFromTheRequest)
{
    std::unique_ptr<qelThread> thread(qelThread::createThread(nullptr));
    ASSERT_TRUE(thread->startThread());
    // The clock is read before the request, so took is measured from the request, not from the
    // stop.
    Clock::time_point requested = Clock::now();
    thread->requestStop();
    std::atomic<long long> took{-1};
    {
        qeltest::Worker worker([&] {
            thread->stopThread();
            took = msSince(requested);
        });
        ASSERT_TRUE(worker.doneWithin(kBoundMs)) << "stopThread did not return";
    }
    // The tick count has whole milliseconds: allow one either way.
    EXPECT_GE(took.load(), kGraceMs - 2);
}

TEST(Thread, StopsRequestedTogetherShareOneGrace)
{
    // Serial graces would take kThreads x 100 ms; after the requests they take about 100 ms in all.
    const int kThreads = 50;
    std::vector<std::unique_ptr<qelThread>> threads;
    for (int i = 0; i < kThreads; ++i)
    {
        threads.emplace_back(qelThread::createThread(nullptr));
        ASSERT_TRUE(threads.back()->startThread());
    }
    for (auto& thread : threads)
    {
        thread->requestStop();
    }
    for (auto& thread : threads)
    {
        // Once every body has returned, only the graces remain, and each began at its own request.
        ASSERT_TRUE(eventually([&] { return !thread->isRunning(); }));
    }
    Clock::time_point start = Clock::now();
    for (auto& thread : threads)
    {
        thread->stopThread();
        EXPECT_FALSE(thread->isThreadStarted());
    }
    // With kThreads at 50, serial graces would take 50 x kGraceMs; staying under that shows the
    // graces overlapped.
    EXPECT_LT(msSince(start), kThreads * kGraceMs);
}

TEST(Thread, ARequestIsForgottenOnceTheThreadIsStopped)
{
    // Each start begins without a request: a plain stop takes its full grace again.
    std::unique_ptr<qelThread> thread(qelThread::createThread(nullptr));
    // Two rounds, each of a request then a stop; each round leaves a request behind that the stop
    // must clear.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        ASSERT_TRUE(thread->startThread());
        thread->requestStop();
        ASSERT_TRUE(eventually([&] { return !thread->isRunning(); }));
        timedStop(*thread);
    }
    qelThread::sleep(static_cast<uint32>(kGraceMs) + 20); // let any old request's grace run out
    ASSERT_TRUE(thread->startThread());
    // A plain stop after a fresh start must take a full grace, showing that no earlier request's
    // grace carried over.
    EXPECT_GE(timedStop(*thread), kGraceMs);
}
