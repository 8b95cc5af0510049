#include "qelPlatformEvent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace QELLIB;
using namespace QELLIB::platform::sync;
using QELLIB::platform::Handle;
using QELLIB::platform::NULL_HANDLE;
namespace pt = QELLIB::platform::thread;

namespace
{
const uint32 kBound = 5000; // every wait of the tests ends within this

typedef std::chrono::steady_clock Clock;

long long msSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Events closed at the end of a test.
class Events
{
public:
    Events(uint32 count, bool manualReset)
    {
        for (uint32 i = 0; i < count; ++i)
        {
            mHandles.push_back(createEvent(manualReset, false));
        }
    }
    ~Events()
    {
        for (Handle handle : mHandles)
        {
            platform::closeHandle(handle);
        }
    }
    Events(const Events&) = delete;
    Events& operator=(const Events&) = delete;

    Handle operator[](size_t i) const { return mHandles[i]; }
    const Handle* data() const { return mHandles.data(); }
    uint32 size() const { return static_cast<uint32>(mHandles.size()); }

private:
    std::vector<Handle> mHandles;
};

// True once the thread of the given kernel id (0 until it is known) sleeps, within kBound.
bool sleepsSoon(const std::atomic<uint32>& tid)
{
    Clock::time_point start = Clock::now();
    while (msSince(start) < kBound)
    {
        if (tid.load() != 0)
        {
            std::ifstream stat("/proc/self/task/" + std::to_string(tid.load()) + "/stat");
            std::string line;
            std::getline(stat, line);
            size_t close = line.rfind(')'); // the name in parentheses may hold spaces
            if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'S')
            {
                return true;
            }
        }
        std::this_thread::yield();
    }
    return false;
}
} // namespace

TEST(PlatformEvent, ManualResetStaysSetUntilReset)
{
    Handle event = createEvent(true, false);
    ASSERT_NE(NULL_HANDLE, event);
    EXPECT_EQ(WAIT_TIMEOUT, waitForEvent(event, 0));
    EXPECT_TRUE(setEvent(event));
    EXPECT_TRUE(setEvent(event)); // a second set changes nothing
    EXPECT_EQ(WAIT_OBJECT_0, waitForEvent(event, 0));
    EXPECT_EQ(WAIT_OBJECT_0, waitForEvent(event, kBound));
    EXPECT_TRUE(resetEvent(event));
    EXPECT_EQ(WAIT_TIMEOUT, waitForEvent(event, 0));
    EXPECT_TRUE(resetEvent(event));
    EXPECT_TRUE(platform::closeHandle(event));
}

TEST(PlatformEvent, AutoResetReleasesOneWaitPerSet)
{
    Handle event = createEvent(false, true); // created set
    ASSERT_NE(NULL_HANDLE, event);
    EXPECT_EQ(WAIT_OBJECT_0, waitForEvent(event, 0));
    EXPECT_EQ(WAIT_TIMEOUT, waitForEvent(event, 0));
    setEvent(event);
    setEvent(event); // sets do not add up
    EXPECT_EQ(WAIT_OBJECT_0, waitForEvent(event, 0));
    EXPECT_EQ(WAIT_TIMEOUT, waitForEvent(event, 0));
    platform::closeHandle(event);
}

TEST(PlatformEvent, BadHandlesFailHarmlessly)
{
    Handle closed = createEvent(true, true);
    platform::closeHandle(closed);
    Handle mutex = createMutex(nullptr); // a handle of another kind
    ASSERT_NE(NULL_HANDLE, mutex);
    for (Handle bad : {NULL_HANDLE, closed, Handle(0x7FFFFFF0u), mutex})
    {
        SCOPED_TRACE(bad);
        platform::setLastError(0);
        EXPECT_FALSE(setEvent(bad));
        EXPECT_EQ(uint32(EBADF), platform::getLastError());
        platform::setLastError(0);
        EXPECT_FALSE(resetEvent(bad));
        EXPECT_EQ(uint32(EBADF), platform::getLastError());
        platform::setLastError(0);
        EXPECT_EQ(WAIT_FAILED, waitForEvent(bad, 0));
        EXPECT_EQ(uint32(EBADF), platform::getLastError());
    }
    // The mutex is untouched by the event calls on its handle.
    EXPECT_EQ(WAIT_OBJECT_0, waitForMutex(mutex, 0));
    EXPECT_TRUE(releaseMutex(mutex));
    platform::closeHandle(mutex);
}

TEST(PlatformEvent, WaitOnSeveralRefusesBadArguments)
{
    Events events(MAXIMUM_WAIT_OBJECTS + 1, true);
    struct Case
    {
        const char* name;
        const Handle* handles;
        uint32 count;
        uint32 error;
    };
    Handle withBad[3] = {events[0], 0x7FFFFFF0u, events[1]};
    const Case cases[] = {
        {"null array", nullptr, 1, EINVAL},
        {"count 0", events.data(), 0, EINVAL},
        {"count 65", events.data(), MAXIMUM_WAIT_OBJECTS + 1, EINVAL},
        {"a stale handle", withBad, 3, EBADF},
    };
    setEvent(events[0]);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        platform::setLastError(0);
        EXPECT_EQ(WAIT_FAILED, waitForEvents(c.handles, c.count, 0));
        EXPECT_EQ(c.error, platform::getLastError());
    }
    EXPECT_EQ(WAIT_OBJECT_0, waitForEvents(events.data(), MAXIMUM_WAIT_OBJECTS, 0));
}

TEST(PlatformEvent, LowestSignalledIndexWins)
{
    Events manual(MAXIMUM_WAIT_OBJECTS, true);
    EXPECT_EQ(WAIT_TIMEOUT, waitForEvents(manual.data(), manual.size(), 0));
    setEvent(manual[63]);
    EXPECT_EQ(WAIT_OBJECT_0 + 63, waitForEvents(manual.data(), manual.size(), 0));
    setEvent(manual[40]);
    setEvent(manual[5]);
    EXPECT_EQ(WAIT_OBJECT_0 + 5, waitForEvents(manual.data(), manual.size(), kBound));
    resetEvent(manual[5]);
    EXPECT_EQ(WAIT_OBJECT_0 + 40, waitForEvents(manual.data(), manual.size(), 0));

    // Only the winner of a wait on auto-reset events is cleared.
    Events automatic(3, false);
    setEvent(automatic[2]);
    setEvent(automatic[1]);
    EXPECT_EQ(WAIT_OBJECT_0 + 1, waitForEvents(automatic.data(), 3, 0));
    EXPECT_EQ(WAIT_OBJECT_0 + 2, waitForEvents(automatic.data(), 3, 0));
    EXPECT_EQ(WAIT_TIMEOUT, waitForEvents(automatic.data(), 3, 0));

    // A handle listed twice counts at its first index.
    Handle twice[3] = {automatic[0], automatic[1], automatic[0]};
    setEvent(automatic[0]);
    EXPECT_EQ(WAIT_OBJECT_0, waitForEvents(twice, 3, 0));
}

TEST(PlatformEvent, TimedWaitsTakeAboutTheirTime)
{
    Events events(2, true);
    Clock::time_point start = Clock::now();
    EXPECT_EQ(WAIT_TIMEOUT, waitForEvent(events[0], 50));
    long long took = msSince(start);
    EXPECT_GE(took, 50);
    EXPECT_LT(took, 2000);
    start = Clock::now();
    EXPECT_EQ(WAIT_TIMEOUT, waitForEvents(events.data(), 2, 30));
    took = msSince(start);
    EXPECT_GE(took, 30);
    EXPECT_LT(took, 2000);
}

TEST(PlatformEvent, SetFromAnotherThreadWakesTheWaitOnSeveral)
{
    Events events(4, true);
    std::atomic<uint32> result{0};
    std::thread waiter([&] { result = waitForEvents(events.data(), 4, kBound); });
    setEvent(events[3]);
    waiter.join();
    EXPECT_EQ(WAIT_OBJECT_0 + 3, result.load());
}

// Two threads hand a turn back and forth through auto-reset events, each waiting on a list that
// holds its own event among others that stay unset. A set lost between a scan and the sleep shows
// as a time-out.
TEST(PlatformEvent, HandOffsLoseNoSet)
{
    const int rounds = 10000;
    Events events(4, false); // 0 and 1 stay unset; 2 is ping, 3 is pong
    Handle pingList[3] = {events[0], events[2], events[1]};
    Handle pongList[3] = {events[1], events[0], events[3]};
    std::atomic<int> pongFailures{0};
    std::thread partner([&] {
        for (int i = 0; i < rounds; ++i)
        {
            if (waitForEvents(pingList, 3, kBound) != WAIT_OBJECT_0 + 1)
            {
                pongFailures.fetch_add(1);
                return;
            }
            setEvent(events[3]);
        }
    });
    int pingFailures = 0;
    for (int i = 0; i < rounds && pingFailures == 0; ++i)
    {
        setEvent(events[2]);
        if (waitForEvents(pongList, 3, kBound) != WAIT_OBJECT_0 + 2)
        {
            ++pingFailures;
        }
    }
    if (pingFailures != 0)
    {
        setEvent(events[2]); // lets the partner run out rather than wait its bound on every round
    }
    partner.join();
    EXPECT_EQ(0, pingFailures);
    EXPECT_EQ(0, pongFailures.load());
}

// Several waiters on one manual-reset event all wake; on an auto-reset event, one per set.
TEST(PlatformEvent, ManualSetWakesEveryWaiterAutoSetOne)
{
    Events events(2, true);
    Handle autoEvent = createEvent(false, false);
    std::atomic<int> manualWoken{0};
    std::atomic<int> autoWoken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i)
    {
        waiters.emplace_back([&] {
            if (waitForEvent(events[0], kBound) == WAIT_OBJECT_0)
            {
                manualWoken.fetch_add(1);
            }
            if (waitForEvent(autoEvent, kBound) == WAIT_OBJECT_0)
            {
                autoWoken.fetch_add(1);
            }
        });
    }
    setEvent(events[0]);
    for (int i = 0; i < 4; ++i)
    {
        setEvent(autoEvent);
        // The next set only once this one has been taken: sets do not add up.
        Clock::time_point start = Clock::now();
        while (autoWoken.load() <= i && msSince(start) < kBound)
        {
            std::this_thread::yield();
        }
    }
    for (std::thread& waiter : waiters)
    {
        waiter.join();
    }
    EXPECT_EQ(4, manualWoken.load());
    EXPECT_EQ(4, autoWoken.load());
    platform::closeHandle(autoEvent);
}

TEST(PlatformEvent, ClosingAHandleLeavesAWaitOnItIntact)
{
    Handle event = createEvent(true, false);
    Handle other = createEvent(true, false);
    std::atomic<uint32> tid{0};
    std::atomic<uint32> result{0};
    std::thread waiter([&] {
        Handle both[2] = {event, other};
        tid = pt::getCurrentThreadId();
        result = waitForEvents(both, 2, kBound);
    });
    // Closed only once the waiter sleeps in its wait, which then holds both events.
    EXPECT_TRUE(sleepsSoon(tid));
    platform::closeHandle(event);
    EXPECT_FALSE(setEvent(event));
    setEvent(other); // the wait goes on and sees the other event
    waiter.join();
    EXPECT_EQ(WAIT_OBJECT_0 + 1, result.load());
    platform::closeHandle(other);
}

TEST(PlatformEvent, FailNextEventCreationFailsOnce)
{
    failNextEventCreation(ENOMEM);
    platform::setLastError(0);
    EXPECT_EQ(NULL_HANDLE, createEvent(true, false));
    EXPECT_EQ(uint32(ENOMEM), platform::getLastError());
    Handle event = createEvent(true, false);
    EXPECT_NE(NULL_HANDLE, event);
    platform::closeHandle(event);

    failNextEventCreation(EAGAIN);
    failNextEventCreation(0); // cleared
    event = createEvent(false, false);
    EXPECT_NE(NULL_HANDLE, event);
    platform::closeHandle(event);
}

namespace
{
struct ForcedEndShared
{
    Handle event = NULL_HANDLE;
    std::atomic<bool> waiting{false};
    std::atomic<uint32> result{0};
};

uint32 waitForGood(void* argument)
{
    ForcedEndShared* shared = static_cast<ForcedEndShared*>(argument);
    shared->waiting = true;
    shared->result = waitForEvent(shared->event, INFINITE);
    return 7;
}
} // namespace

// A forced end acts in a wait on an event, and the wait leaves no trace on the event.
TEST(PlatformEvent, AForcedEndActsInAWait)
{
    ForcedEndShared shared;
    shared.event = createEvent(false, false);
    Handle thread = pt::createThread(&waitForGood, &shared);
    ASSERT_NE(NULL_HANDLE, thread);
    Clock::time_point start = Clock::now();
    while (!shared.waiting.load() && msSince(start) < kBound)
    {
        std::this_thread::yield();
    }
    EXPECT_TRUE(pt::terminateThread(thread, 42));
    ASSERT_EQ(pt::WAIT_OBJECT_0, pt::waitForThread(thread, kBound));
    uint32 code = 0;
    EXPECT_TRUE(pt::getExitCodeThread(thread, code));
    EXPECT_EQ(42u, code);
    EXPECT_EQ(0u, shared.result.load());
    // The ended wait took no set: the event is still there for the next one.
    setEvent(shared.event);
    EXPECT_EQ(WAIT_OBJECT_0, waitForEvent(shared.event, 0));
    platform::closeHandle(thread);
    platform::closeHandle(shared.event);
}
