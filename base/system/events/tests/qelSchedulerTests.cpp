// The scheduler and its thread: publication of due beats, creation and deletion (by name: the
// newest; by pointer: that beat), changes made by notifiers during a pass, notifiers' exceptions
// and a forced end, the order of the two locks, the tick count's wrap, and the process's end (in
// child processes). Every wait is bounded; every test deletes the beats it made.

#include "qelEventPublisher.h"
#include "qelHeartBeat.h"
#include "qelScheduler.h"
#include "qelSchedulerThread.h"
#include "qelTestChild.h"
#include "qelTestHeartBeats.h"
#include "qelTestWorker.h"
#include "qelThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

using namespace QELLIB;
using qeltest::Beat;
using qeltest::BeatLog;
using qeltest::kBeatBoundMs;
using qeltest::TickAt;
using qeltest::uniqueBeatName;

static_assert(!std::is_default_constructible<qelScheduler>::value, "only getInstance makes it");
static_assert(!std::is_copy_constructible<qelScheduler>::value && !std::is_copy_assignable<qelScheduler>::value,
              "never copied");
static_assert(!std::is_copy_constructible<qelSchedulerThread>::value &&
                  !std::is_copy_assignable<qelSchedulerThread>::value,
              "never copied");
static_assert(std::is_base_of<qelThread, qelSchedulerThread>::value, "a thread");
static_assert(std::has_virtual_destructor<qelScheduler>::value, "virtual");

namespace
{
qelScheduler& scheduler()
{
    return qelScheduler::getInstance();
}

typedef std::chrono::steady_clock Clock;

// Each test's beats bear names that begin with its own prefix; the fixture's log records them, and
// every beat the test made is deleted at the end (a deleted one again: that changes nothing).
class qelSchedulerTest : public ::testing::Test
{
protected:
    qelSchedulerTest()
        : mPrefix(uniqueBeatName(::testing::UnitTest::GetInstance()->current_test_info()->name())), log(mPrefix)
    {
    }

    ~qelSchedulerTest() override
    {
        for (qelHeartBeat* beat : made())
        {
            scheduler().deleteHeartBeat(beat);
        }
    }

    std::string name(const std::string& what) const { return mPrefix + "." + what; }

    qelHeartBeat* create(const std::string& what, uint32 intervalMs)
    {
        qelHeartBeat* beat = scheduler().createHeartBeat(name(what).c_str(), intervalMs);
        remember(beat);
        return beat;
    }

    void remember(qelHeartBeat* beat)
    {
        std::lock_guard<std::mutex> hold(mMadeLock);
        mMade.push_back(beat);
    }

    std::vector<qelHeartBeat*> made()
    {
        std::lock_guard<std::mutex> hold(mMadeLock);
        return mMade;
    }

    // Returns once a whole pass that began after the call has ended.
    void nextPass()
    {
        const std::string marker = "pass" + std::to_string(++mPasses);
        qelHeartBeat* beat = create(marker, 0);
        ASSERT_TRUE(log.waitFor(name(marker), 1));
        scheduler().deleteHeartBeat(beat); // waits for the pass to end
    }

    std::string mPrefix;
    BeatLog log;

private:
    std::mutex mMadeLock;
    std::vector<qelHeartBeat*> mMade;
    int mPasses = 0;
};

TEST_F(qelSchedulerTest, OneInstanceForEveryThread)
{
    constexpr int kThreads = 6;
    std::vector<qelScheduler*> seen(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&seen, t] { seen[t] = &qelScheduler::getInstance(); });
    }
    for (std::thread& t : threads)
    {
        t.join();
    }
    for (qelScheduler* s : seen)
    {
        EXPECT_EQ(&scheduler(), s);
    }
}

TEST_F(qelSchedulerTest, CreatedBeatsAreHandedOut)
{
    struct Case
    {
        const char* name; // null: the empty name
        uint32 interval;
        const char* expected;
    };
    const std::string plain = name("plain");
    const Case cases[] = {
        {plain.c_str(), 1000, plain.c_str()},
        {nullptr, 5, ""},
        {"", 0, ""},
        {plain.c_str(), 7, plain.c_str()},
    };
    BeatLog everyName(""); // also the beats of the empty name
    std::vector<qelHeartBeat*> beats;
    for (const Case& c : cases)
    {
        qelHeartBeat* beat = scheduler().createHeartBeat(c.name, c.interval);
        ASSERT_NE(nullptr, beat);
        remember(beat);
        beats.push_back(beat);
        EXPECT_STREQ(c.expected, beat->getName());
        EXPECT_EQ(c.interval, beat->getInterval());
        EXPECT_EQ(4u, beat->getType());
    }
    for (size_t i = 0; i < beats.size(); ++i)
    {
        for (size_t j = i + 1; j < beats.size(); ++j)
        {
            EXPECT_NE(beats[i], beats[j]) << "each creation makes a beat of its own";
        }
    }
    ASSERT_TRUE(everyName.waitFor("", 1, 0));
    ASSERT_TRUE(everyName.waitFor("", 1, 5));
    // A null name deletes the newest beat of the empty name: the "" one, then the null one.
    scheduler().deleteHeartBeat(static_cast<const char*>(nullptr));
    nextPass();
    const size_t emptyName = everyName.countOf("", 0);
    EXPECT_TRUE(everyName.waitFor("", everyName.countOf("", 5) + 1, 5));
    EXPECT_EQ(emptyName, everyName.countOf("", 0));
    scheduler().deleteHeartBeat(static_cast<const char*>(nullptr));
    nextPass();
    const size_t nullName = everyName.countOf("");
    nextPass();
    EXPECT_EQ(nullName, everyName.countOf(""));
    scheduler().deleteHeartBeat(plain.c_str());
    scheduler().deleteHeartBeat(plain.c_str());
    scheduler().deleteHeartBeat(plain.c_str()); // none left: nothing
}

TEST_F(qelSchedulerTest, IntervalZeroBeatsAtEveryPass)
{
    create("zero", 0);
    EXPECT_TRUE(log.waitFor(name("zero"), 5));
}

TEST_F(qelSchedulerTest, BeatsComeOneIntervalApartAtLeast)
{
    create("spaced", 300);
    create("fast", 0);
    ASSERT_TRUE(log.waitFor(name("spaced"), 3));
    std::vector<uint32> ticks;
    for (const Beat& b : log.beats())
    {
        if (b.name == name("spaced"))
        {
            ticks.push_back(b.tick);
        }
    }
    // Recorded at delivery, a little after the due test: some slack for a loaded machine.
    for (size_t i = 1; i < ticks.size(); ++i)
    {
        EXPECT_GE(ticks[i] - ticks[i - 1], 250u);
    }
    // Due beats of one pass come in the order of creation (once both exist).
    std::vector<Beat> beats = log.beats();
    bool bothExist = false;
    for (size_t i = 0; i + 1 < beats.size(); ++i)
    {
        bothExist = bothExist || beats[i].name == name("fast");
        if (bothExist && beats[i].name == name("spaced"))
        {
            EXPECT_EQ(name("fast"), beats[i + 1].name);
        }
    }
}

TEST_F(qelSchedulerTest, DeletingABeatDeletesThatBeat)
{
    qelHeartBeat* first = create("twin", 0);
    qelHeartBeat* second = create("twin", 1); // same name, made later
    ASSERT_TRUE(log.waitFor(name("twin"), 2, 0));
    ASSERT_TRUE(log.waitFor(name("twin"), 2, 1));

    scheduler().deleteHeartBeat(first);
    const size_t firstCount = log.countOf(name("twin"), 0);
    const size_t secondCount = log.countOf(name("twin"), 1);
    EXPECT_TRUE(log.waitFor(name("twin"), secondCount + 2, 1)) << "the later beat of the name stays";
    EXPECT_EQ(firstCount, log.countOf(name("twin"), 0)) << "the given beat is gone";

    // Pointers that are no live beat change nothing and are never read.
    qelHeartBeat onStack("twin", 0);
    const std::string twin = name("twin");
    qelHeartBeat sameName(twin.c_str(), 1);
    qelHeartBeat* notLive[] = {first, nullptr, &onStack, &sameName};
    for (qelHeartBeat* pointer : notLive)
    {
        scheduler().deleteHeartBeat(pointer);
    }
    const size_t before = log.countOf(name("twin"), 1);
    EXPECT_TRUE(log.waitFor(name("twin"), before + 2, 1));
    EXPECT_STREQ(twin.c_str(), sameName.getName());

    scheduler().deleteHeartBeat(second);
    nextPass();
    const size_t after = log.countOf(name("twin"));
    nextPass();
    EXPECT_EQ(after, log.countOf(name("twin")));
}

TEST_F(qelSchedulerTest, DeletingByNameTakesTheNewest)
{
    create("named", 0);
    create("named", 1);
    create("other", 2);
    ASSERT_TRUE(log.waitFor(name("named"), 1, 0));
    ASSERT_TRUE(log.waitFor(name("named"), 1, 1));

    struct Step
    {
        const char* what;
        std::string deleteName;
        std::vector<long> beating; // intervals of the beats still published
    };
    const Step steps[] = {
        {"no beat bears it", name("none"), {0, 1, 2}},
        {"a prefix is another name", name("name"), {0, 1, 2}},
        {"the one made second", name("named"), {0, 2}},
        {"then the first", name("named"), {2}},
        {"none left", name("named"), {2}},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        scheduler().deleteHeartBeat(step.deleteName.c_str());
        nextPass();
        const std::vector<Beat> before = log.beats();
        nextPass();
        nextPass();
        const std::vector<Beat> all = log.beats();
        std::vector<long> beating;
        for (size_t i = before.size(); i < all.size(); ++i)
        {
            if (all[i].name == name("named") || all[i].name == name("other"))
            {
                if (std::find(beating.begin(), beating.end(), long(all[i].interval)) == beating.end())
                {
                    beating.push_back(all[i].interval);
                }
            }
        }
        EXPECT_EQ(step.beating, beating);
    }
}

TEST_F(qelSchedulerTest, ANotifierCreatesABeatPublishedLaterInThePass)
{
    std::atomic<bool> armed{false};
    std::atomic<size_t> creatorAt{0};
    log.setAction([&](qelHeartBeat* beat) {
        if (std::string(beat->getName()) == name("creator") && armed.exchange(false))
        {
            creatorAt = log.count() - 1;
            remember(scheduler().createHeartBeat(name("created").c_str(), 0));
        }
    });
    create("creator", 0);
    ASSERT_TRUE(log.waitFor(name("creator"), 1));
    armed = true;
    ASSERT_TRUE(log.waitFor(name("created"), 2));
    const std::vector<Beat> beats = log.beats();
    ASSERT_GT(beats.size(), creatorAt + 1);
    EXPECT_EQ(name("creator"), beats[creatorAt].name);
    EXPECT_EQ(name("created"), beats[creatorAt + 1].name) << "due at once, in the same pass";
    log.setAction(nullptr);
}

// A notifier deletes beats during a pass: p, q and q' (q' is a second beat named q, interval 1).
// The first delivery of the trigger after arming runs the deletions; a second notifier, after the
// deleting one, still receives the trigger; deleted beats are never published after it.
TEST_F(qelSchedulerTest, DeletionsDuringAPassWaitForItsEnd)
{
    enum Which
    {
        P,
        Q,
        Q2
    };
    struct Op
    {
        bool byName;
        Which which; // the beat, or its name
    };
    struct Case
    {
        const char* what;
        Which trigger;
        std::vector<Op> ops;
        std::vector<Which> deleted;
    };
    const Case cases[] = {
        {"itself by pointer", P, {{false, P}}, {P}},
        {"itself by name", Q2, {{true, Q2}}, {Q2}},
        {"the name twice: the marked one is unseen", Q2, {{true, Q}, {true, Q}}, {Q, Q2}},
        {"name twice, then both pointers again", Q2, {{true, Q}, {true, Q}, {false, Q2}, {false, Q}}, {Q, Q2}},
        {"a later beat: not published in this pass", P, {{false, Q2}}, {Q2}},
        {"an earlier beat", Q2, {{false, P}}, {P}},
        {"every beat", Q, {{false, P}, {false, Q}, {false, Q2}, {true, Q}}, {P, Q, Q2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string prefix = name(std::to_string(&c - cases));
        const std::string names[] = {prefix + ".p", prefix + ".q", prefix + ".q"};
        const uint32 intervals[] = {0, 0, 1};
        BeatLog after(prefix, false);
        qelHeartBeat* beats[3] = {nullptr, nullptr, nullptr};
        std::atomic<bool> armed{false};
        std::atomic<long> triggerAt{-1};
        log.setAction([&](qelHeartBeat* beat) {
            if (armed.load() && beat == beats[c.trigger] && armed.exchange(false))
            {
                triggerAt = static_cast<long>(log.count()) - 1;
                for (const Op& op : c.ops)
                {
                    if (op.byName)
                    {
                        scheduler().deleteHeartBeat(names[op.which].c_str());
                    }
                    else
                    {
                        scheduler().deleteHeartBeat(beats[op.which]);
                    }
                }
            }
        });
        qelEventPublisher::getInstance().registerNotifier(&after); // after the fixture's log
        for (int i = 0; i < 3; ++i)
        {
            beats[i] = scheduler().createHeartBeat(names[i].c_str(), intervals[i]);
            remember(beats[i]);
        }
        ASSERT_TRUE(log.waitFor(names[P], 1, 0));
        ASSERT_TRUE(log.waitFor(names[Q2], 1, 1));
        armed = true;
        nextPass(); // the trigger is due at every pass
        nextPass();
        ASSERT_GE(triggerAt.load(), 0);

        const std::vector<Beat> beatsSeen = log.beats();
        for (Which gone : c.deleted)
        {
            for (size_t i = static_cast<size_t>(triggerAt.load()) + 1; i < beatsSeen.size(); ++i)
            {
                EXPECT_FALSE(beatsSeen[i].name == names[gone] && beatsSeen[i].interval == intervals[gone])
                    << "beat " << gone << " published after its deletion";
            }
        }
        for (Which kept : {P, Q, Q2})
        {
            if (std::find(c.deleted.begin(), c.deleted.end(), kept) == c.deleted.end())
            {
                const size_t n = log.countOf(names[kept], intervals[kept]);
                EXPECT_TRUE(log.waitFor(names[kept], n + 1, intervals[kept])) << "beat " << kept << " stays";
            }
        }
        for (qelHeartBeat* beat : beats)
        {
            scheduler().deleteHeartBeat(beat);
        }
        // Every delivery of the trigger reached the notifier after the deleting one.
        EXPECT_EQ(log.countOf(names[c.trigger], intervals[c.trigger]),
                  after.countOf(names[c.trigger], intervals[c.trigger]));
        qelEventPublisher::getInstance().unregisterNotifier(&after);
        log.setAction(nullptr);
    }
}

// Throws on the beat it is given; what it throws varies.
class Thrower : public qelEventNotifier
{
public:
    Thrower(const qelHeartBeat* target, int kind) : mTarget(target), mKind(kind) {}
    void onEvent(qelEvent* event) override
    {
        if (event != mTarget)
        {
            return;
        }
        ++thrown;
        if (mKind == 0)
        {
            throw std::runtime_error("notifier failed");
        }
        throw mKind;
    }
    std::atomic<int> thrown{0};

private:
    const qelHeartBeat* mTarget;
    int mKind;
};

TEST_F(qelSchedulerTest, ANotifiersExceptionCostsOnlyThatDelivery)
{
    for (int kind : {0, 1})
    {
        SCOPED_TRACE(kind);
        const std::string prefix = name("kind" + std::to_string(kind));
        qelHeartBeat* failing = scheduler().createHeartBeat((prefix + ".failing").c_str(), 0);
        remember(failing);
        Thrower thrower(failing, kind);
        BeatLog after(prefix, false);
        qelEventPublisher::getInstance().registerNotifier(&thrower); // after the fixture's log
        qelEventPublisher::getInstance().registerNotifier(&after);
        qelHeartBeat* next = scheduler().createHeartBeat((prefix + ".next").c_str(), 0);
        remember(next);

        EXPECT_TRUE(after.waitFor(prefix + ".next", 3)) << "later beats of the pass go on";
        EXPECT_TRUE(log.waitFor(prefix + ".failing", 3)) << "the failing beat goes on beating";
        EXPECT_GE(thrower.thrown.load(), 3);
        qelEventPublisher::getInstance().unregisterNotifier(&thrower);
        qelEventPublisher::getInstance().unregisterNotifier(&after);
        EXPECT_EQ(0u, after.countOf(prefix + ".failing")) << "a notifier after the failing one misses it";
        scheduler().deleteHeartBeat(failing);
        scheduler().deleteHeartBeat(next);
    }
}

TEST_F(qelSchedulerTest, AForcedEndLeavesBothLocksFree)
{
    qelSchedulerThread* thread = new qelSchedulerThread();
    std::mutex lock;
    std::condition_variable changed;
    bool entered = false;
    std::atomic<bool> release{false};
    log.setAction([&](qelHeartBeat* beat) {
        if (std::string(beat->getName()) != name("blocking"))
        {
            return;
        }
        {
            std::lock_guard<std::mutex> hold(lock);
            entered = true;
            changed.notify_all();
        }
        // Blocks in the layer's sleep, where the forced end acts; bounded all the same.
        const Clock::time_point start = Clock::now();
        while (!release.load() && Clock::now() - start < std::chrono::milliseconds(kBeatBoundMs))
        {
            qelThread::sleep(5);
        }
    });
    qelHeartBeat* beat = thread->createHeartBeat(name("blocking").c_str(), 0);
    ASSERT_TRUE(thread->startThread());
    {
        std::unique_lock<std::mutex> hold(lock);
        ASSERT_TRUE(changed.wait_for(hold, std::chrono::milliseconds(kBeatBoundMs), [&] { return entered; }));
    }
    thread->stopThread(50); // the notifier is still blocked: ended by force
    EXPECT_FALSE(thread->isRunning());
    release = true;
    log.setAction(nullptr);

    // Neither lock is left held: the publisher delivers, the singleton's passes run, and the
    // stopped thread's beats can still be made and deleted.
    qeltest::Worker other([&] {
        create("after", 0);
        log.waitFor(name("after"), 2);
        qelHeartBeat* more = thread->createHeartBeat(name("more").c_str(), 0);
        thread->deleteHeartBeat(more);
        thread->deleteHeartBeat(beat);
    });
    EXPECT_TRUE(other.doneWithin(kBeatBoundMs));
    EXPECT_GE(log.countOf(name("after")), 2u);
    delete thread;
}

TEST_F(qelSchedulerTest, AThreadOfItsOwnPollsOnlyOnceStarted)
{
    qelSchedulerThread* thread = new qelSchedulerThread();
    EXPECT_FALSE(thread->isThreadStarted());
    qelHeartBeat* own = thread->createHeartBeat(name("own").c_str(), 0);
    nextPass();
    nextPass();
    EXPECT_EQ(0u, log.countOf(name("own"))) << "not started";
    ASSERT_TRUE(thread->startThread());
    EXPECT_TRUE(log.waitFor(name("own"), 3));
    // The scheduler's beats and this thread's are apart: deleting here by name misses it.
    scheduler().deleteHeartBeat(name("own").c_str());
    const size_t n = log.countOf(name("own"));
    EXPECT_TRUE(log.waitFor(name("own"), n + 2));
    thread->deleteHeartBeat(own);
    // Destroyed while it runs: the thread stops before the list and the lock go.
    delete thread;
    const size_t total = log.countOf(name("own"));
    nextPass();
    EXPECT_EQ(total, log.countOf(name("own")));
}

TEST_F(qelSchedulerTest, EveryBeatFallsDueWhenTheTickWraps)
{
    TickAt tick;
    tick.set(0xFFFF0000u); // about 65 s before the wrap
    create("hourly", 3600000);
    create("daily", 86400000);
    ASSERT_TRUE(log.waitFor(name("hourly"), 1));
    ASSERT_TRUE(log.waitFor(name("daily"), 1));
    nextPass();
    EXPECT_EQ(1u, log.countOf(name("hourly")));
    EXPECT_EQ(1u, log.countOf(name("daily")));
    tick.set(1000); // wrapped
    EXPECT_TRUE(log.waitFor(name("hourly"), 2));
    EXPECT_TRUE(log.waitFor(name("daily"), 2));
    nextPass();
    EXPECT_EQ(2u, log.countOf(name("hourly"))) << "and counts again from there";
    EXPECT_EQ(2u, log.countOf(name("daily")));
}

// A notifier of another thread's events creates and deletes beats (publisher's lock, then the beat
// lock) while beats run and their notifier does the same on the scheduler's thread, and a third
// thread creates and deletes beats: no deadlock. In a child, so that a hang is killed.
QEL_TEST_CHILD_ROLE(heartBeatLockOrder)
{
    (void)args;
    struct Custom : public qelEvent
    {
        uint64 getType() const override { return 40000; }
    };
    const std::string prefix = uniqueBeatName("lockOrder");
    BeatLog beats(prefix);
    beats.setAction([&](qelHeartBeat* beat) {
        if (std::string(beat->getName()) == prefix + ".run")
        {
            qelHeartBeat* made = scheduler().createHeartBeat((prefix + ".inPass").c_str(), 0);
            scheduler().deleteHeartBeat(made);
        }
    });
    struct OtherThreads : public qelEventNotifier
    {
        std::string prefix;
        std::atomic<long> calls{0};
        void onEvent(qelEvent* event) override
        {
            if (event->getType() != 40000)
            {
                return;
            }
            qelHeartBeat* made = scheduler().createHeartBeat((prefix + ".fromEvent").c_str(), 0);
            if (++calls % 2 == 0)
            {
                scheduler().deleteHeartBeat(made);
            }
            else
            {
                scheduler().deleteHeartBeat((prefix + ".fromEvent").c_str());
            }
        }
    } other;
    other.prefix = prefix;
    qelEventPublisher::getInstance().registerNotifier(&other);
    qelHeartBeat* run = scheduler().createHeartBeat((prefix + ".run").c_str(), 0);

    std::atomic<bool> stop{false};
    std::thread publisherThread([&] {
        Custom event;
        while (!stop.load())
        {
            qelEventPublisher::getInstance().publishEvent(&event);
            std::this_thread::sleep_for(std::chrono::microseconds(200)); // pace, so passes get the locks
        }
    });
    std::thread creatorThread([&] {
        while (!stop.load())
        {
            scheduler().createHeartBeat((prefix + ".plain").c_str(), 0);
            scheduler().deleteHeartBeat((prefix + ".plain").c_str());
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    const bool ran = beats.waitFor(prefix + ".run", 20);
    stop = true;
    publisherThread.join();
    creatorThread.join();
    scheduler().deleteHeartBeat(run);
    qelEventPublisher::getInstance().unregisterNotifier(&other);
    beats.setAction(nullptr);
    qeltest::sendToParent(ran && other.calls.load() > 0 ? "done" : "stalled");
    return 0;
}

TEST(qelSchedulerLocks, NotifiersOfOtherThreadsMakeAndDeleteBeatsWithoutDeadlock)
{
    qeltest::ChildProcess child("heartBeatLockOrder");
    ASSERT_TRUE(child.started());
    std::string line;
    ASSERT_TRUE(child.readLine(line, 60000)) << "deadlock";
    EXPECT_EQ("done", line);
    int code = -1;
    ASSERT_TRUE(child.wait(60000, &code));
    EXPECT_EQ(0, code);
}

// exit() in a heartbeat's notifier: the process ends on the scheduler's thread, which must not
// wait for itself.
QEL_TEST_CHILD_ROLE(heartBeatExitInNotifier)
{
    (void)args;
    const std::string name = uniqueBeatName("exit");
    BeatLog log(name);
    log.setAction([](qelHeartBeat*) { std::exit(42); });
    scheduler().createHeartBeat(name.c_str(), 0);
    std::mutex lock;
    std::condition_variable never;
    std::unique_lock<std::mutex> hold(lock);
    never.wait_for(hold, std::chrono::seconds(20));
    return 1;
}

TEST(qelSchedulerEnd, ExitInANotifierEndsTheProcess)
{
    qeltest::ChildProcess child("heartBeatExitInNotifier");
    ASSERT_TRUE(child.started());
    int code = -1;
    ASSERT_TRUE(child.wait(30000, &code)) << "the process hangs at its end";
    EXPECT_EQ(42, code);
}

// Counts heartbeats; never touches the publisher itself, so it may go after it.
class CountingNotifier : public qelEventNotifier
{
public:
    void onEvent(qelEvent* event) override
    {
        if (event->getType() == 4)
        {
            ++count;
        }
    }
    std::atomic<int> count{0};
};

// The scheduler is the first user of the publisher; at the end beats still run while statics go.
// Reachable to the end through these, so that nothing counts as leaked.
CountingNotifier* gEndCounter = nullptr;
qelHeartBeat* gEndBeat = nullptr;

QEL_TEST_CHILD_ROLE(heartBeatRunsToTheEnd)
{
    (void)args;
    qelScheduler& s = qelScheduler::getInstance();
    gEndCounter = new CountingNotifier();
    qelEventPublisher::getInstance().registerNotifier(gEndCounter);
    gEndBeat = s.createHeartBeat(uniqueBeatName("end").c_str(), 0);
    const Clock::time_point start = Clock::now();
    while (gEndCounter->count.load() < 3 && Clock::now() - start < std::chrono::seconds(20))
    {
        std::this_thread::yield();
    }
    return gEndCounter->count.load() >= 3 ? 0 : 1;
}

TEST(qelSchedulerEnd, BeatsStillRunningWhenTheProcessEnds)
{
    qeltest::ChildProcess child("heartBeatRunsToTheEnd");
    ASSERT_TRUE(child.started());
    int code = -1;
    ASSERT_TRUE(child.wait(30000, &code));
    EXPECT_EQ(0, code);
}
} // namespace
