#include "qelBaseThread.h"
#include "qelThread.h"

#include "qelTestChild.h"
#include "qelTestThreadBodies.h"
#include "qelTestWorker.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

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

// What a child's threads share. Never destroyed: a thread still running when the child gives up
// must not find it gone.
struct DeleteScene
{
    Latch entered;
    Latch release;
    std::function<void()> destroy;
    std::atomic<bool> deleting{false};
    std::atomic<bool> deleted{false};
};

// Direct subclasses, with no destructor of their own: only the base's destructor stops the body,
// which holds until released. The body reads its latches before anything is deleted and touches
// nothing of the object after.
class HeldThread : public qelThread
{
public:
    explicit HeldThread(DeleteScene& scene) : mScene(scene) {}
    void run() override
    {
        DeleteScene& scene = mScene;
        scene.entered.open();
        scene.release.waitFor();
    }

private:
    DeleteScene& mScene;
};

class HeldBaseThread : public qelBaseThread
{
public:
    explicit HeldBaseThread(DeleteScene& scene) : mScene(scene) {}
    bool isStopRequested() override { return false; }

protected:
    void thread() override
    {
        DeleteScene& scene = mScene;
        scene.entered.open();
        scene.release.waitFor();
    }

private:
    DeleteScene& mScene;
};

uint32 deleteThenSleep(void* argument)
{
    DeleteScene& scene = *static_cast<DeleteScene*>(argument);
    scene.deleting = true;
    scene.destroy();
    scene.deleted = true;
    for (;;)
    {
        qelThread::sleep(5);
    }
}
} // namespace

// Child: a thread deletes a direct subclass of qelThread ("thread") or qelBaseThread ("base")
// whose body is held, and is ended by force while the destructor waits for that body. A forced
// end acting inside the destructor would unwind out of it and abort the child.
QEL_TEST_CHILD_ROLE(forcedEndWhileDeleting)
{
    static DeleteScene* scene = new DeleteScene;
    if (args.size() != 1)
    {
        return 2;
    }
    if (args[0] == "thread")
    {
        HeldThread* victim = new HeldThread(*scene);
        scene->destroy = [victim] { delete victim; };
        if (!victim->startThread())
        {
            return 3;
        }
    }
    else
    {
        HeldBaseThread* victim = new HeldBaseThread(*scene);
        scene->destroy = [victim] { delete victim; };
        if (!victim->startThread())
        {
            return 3;
        }
    }
    if (!scene->entered.waitFor())
    {
        return 4;
    }
    platform::Handle deleter = pt::createThread(&deleteThenSleep, scene);
    if (deleter == platform::NULL_HANDLE || !eventually([] { return scene->deleting.load(); }))
    {
        return 5;
    }
    // The destructor cannot end before the body is released, so the forced end is asked while
    // the deleting thread is inside it (or about to be).
    pt::terminateThread(deleter, 255);
    const bool heldOff = pt::waitForThread(deleter, 100) == pt::WAIT_TIMEOUT && !scene->deleted.load();
    scene->release.open();
    const bool ended = pt::waitForThread(deleter, kBoundMs) == pt::WAIT_OBJECT_0;
    uint32 code = 0;
    pt::getExitCodeThread(deleter, code);
    qeltest::sendToParent(std::string(heldOff ? "held off" : "not held off") + ", " +
                          (scene->deleted.load() ? "deleted" : "not deleted") + ", " +
                          (ended ? "ended " + std::to_string(code) : "still running"));
    return 0;
}

TEST(ThreadForcedEnd, AForcedEndWaitsWhileADirectSubclassIsDeleted)
{
    for (const char* kind : {"thread", "base"})
    {
        SCOPED_TRACE(kind);
        qeltest::ChildProcess child("forcedEndWhileDeleting", {kind});
        ASSERT_TRUE(child.started());
        std::string line;
        EXPECT_TRUE(child.readLine(line, 4 * kBoundMs));
        int code = -1;
        EXPECT_TRUE(child.wait(kBoundMs, &code));
        EXPECT_EQ(0, code) << "134: the forced end unwound out of the destructor and aborted";
        // The destructor finished first; then the forced end acted at the next blocking call.
        EXPECT_EQ("held off, deleted, ended 255", line);
    }
}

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
