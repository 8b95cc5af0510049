/*
 * Tests the process-wide handle table of the platform layer. registerHandle turns a shared object
 * into a number. lookupHandle, HandleUse and HandleUseAs give the object back for a while,
 * closeHandle retires the number, and holdHandle/unholdHandle keep the object alive past a close.
 * Watched objects count their destructions and how many users were inside them at that moment, so
 * the tests can check that each object is destroyed exactly once and never while in use. Signal
 * orders threads so a close lands in the middle of a use, and every failed lookup, use or close
 * must leave EBADF as the last error.
 */
#include "qelPlatform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

using namespace QELLIB;

namespace
{
// Marker held by every live Watched and overwritten by its destructor, so a use that reads any
// other value has reached a destroyed object.
constexpr uint32 kAlive = 0x600DF00D;

// Counts its destructions and how many users were inside it when it went.
struct Watched : platform::HandleObject
{
    // insideAtDestruction may be null; the destructor then records only that it ran.
    explicit Watched(std::atomic<int>* destroyed, std::atomic<int>* insideAtDestruction = nullptr)
        : mDestroyed(destroyed), mInsideAtDestruction(insideAtDestruction)
    {
    }
    ~Watched() override
    {
        if (mInsideAtDestruction != nullptr)
        {
            // Adds the users still counted inside; a nonzero total means destruction ran while a
            // use was active.
            mInsideAtDestruction->fetch_add(mInside.load());
        }
        // Overwriting the marker lets a later reader through a dangling pointer see the
        // difference; volatile keeps the compiler from dropping this store as dead.
        mAlive = 0;
        mDestroyed->fetch_add(1);
    }

    std::atomic<int>* mDestroyed;
    std::atomic<int>* mInsideAtDestruction;
    std::atomic<int> mInside{0};
    volatile uint32 mAlive = kAlive;
};

// A second kind with no members: a typed use of a Watched handle as this kind must fail, and it is
// the throwaway object registered from inside a destructor.
struct OtherKind : platform::HandleObject
{
};

// Its clean-up uses the table: it would hang if it ran under a lock of the table.
struct UsesTableWhenDestroyed : platform::HandleObject
{
    explicit UsesTableWhenDestroyed(std::atomic<int>* destroyed) : mDestroyed(destroyed) {}
    ~UsesTableWhenDestroyed() override
    {
        // The count rises only if registering, looking up and closing a fresh handle all succeed
        // from inside this destructor, so one count shows both that the destructor ran and that
        // the table answered.
        platform::Handle other = platform::registerHandle(std::make_shared<OtherKind>());
        if (platform::lookupHandleAs<OtherKind>(other) != nullptr && platform::closeHandle(other))
        {
            mDestroyed->fetch_add(1);
        }
    }
    std::atomic<int>* mDestroyed;
};

// One-shot signal between threads.
class Signal
{
public:
    // The flag is set under the lock before notifying, so a waiter that arrives later still sees
    // it; raising twice is harmless.
    void raise()
    {
        std::lock_guard<std::mutex> guard(mLock);
        mRaised = true;
        mChanged.notify_all();
    }
    void wait()
    {
        std::unique_lock<std::mutex> guard(mLock);
        // The predicate form returns at once if raise came first, and it ignores spurious wakeups.
        mChanged.wait(guard, [this] { return mRaised; });
    }

private:
    std::mutex mLock;
    std::condition_variable mChanged;
    bool mRaised = false;
};

// Uses of one handle nested `depth` deep on one thread.
struct NestedUse
{
    // Each use lives on the heap in a vector, so the uses keep their places and can be ended in a
    // chosen order; a depth of 0 gives no uses, and both checks then return true.
    NestedUse(platform::Handle handle, int depth)
    {
        for (int i = 0; i < depth; ++i)
        {
            uses.push_back(std::make_unique<platform::HandleUseAs<Watched>>(handle));
        }
    }
    // False when the handle was closed before every nested use began.
    bool allPresent() const
    {
        for (const auto& use : uses)
        {
            if (!*use)
            {
                return false;
            }
        }
        return true;
    }
    // A use can report present yet point at a destroyed object, so this check also reads the
    // marker through each one.
    bool allValid() const
    {
        for (const auto& use : uses)
        {
            if (!*use || use->get()->mAlive != kAlive)
            {
                return false;
            }
        }
        return true;
    }
    ~NestedUse()
    {
        // Ends the uses in reverse, so the first one made, the outermost, ends last; the tests
        // expect the deferred clean-up to run when that last use goes.
        while (!uses.empty())
        {
            uses.pop_back(); // innermost first
        }
    }
    std::vector<std::unique_ptr<platform::HandleUseAs<Watched>>> uses;
};

// Checks that all three ways into the table fail on this handle and each sets EBADF; resetting the
// error to 0 first keeps an old EBADF from passing. For HandleUse the error is read after the
// use's scope has ended.
void expectBadHandle(platform::Handle handle)
{
    platform::setLastError(0);
    EXPECT_EQ(nullptr, platform::lookupHandle(handle));
    EXPECT_EQ(static_cast<uint32>(EBADF), platform::getLastError());
    platform::setLastError(0);
    {
        platform::HandleUse use(handle);
        EXPECT_FALSE(use);
        EXPECT_EQ(nullptr, use.object());
    }
    EXPECT_EQ(static_cast<uint32>(EBADF), platform::getLastError());
    platform::setLastError(0);
    EXPECT_FALSE(platform::closeHandle(handle));
    EXPECT_EQ(static_cast<uint32>(EBADF), platform::getLastError());
}
} // namespace

// HandleUseAs succeeds for the registered type and for a base of it, and fails with EBADF for an
// unrelated type. After a close the value is bad, and so are NULL_HANDLE and a value never issued.
TEST(qelPlatformHandleTable, UseGivesTheObjectOfItsKindOnly)
{
    std::atomic<int> destroyed{0};
    auto object = std::make_shared<Watched>(&destroyed);
    Watched* raw = object.get();
    platform::Handle handle = platform::registerHandle(std::move(object));
    ASSERT_NE(platform::NULL_HANDLE, handle);
    {
        platform::HandleUse use(handle);
        EXPECT_EQ(raw, use.object());
        platform::HandleUseAs<Watched> typed(handle);
        EXPECT_EQ(raw, typed.get());
        platform::setLastError(0);
        // The mismatched use fails but leaves the handle open; the close below must still succeed.
        platform::HandleUseAs<OtherKind> wrong(handle);
        EXPECT_FALSE(wrong);
        EXPECT_EQ(static_cast<uint32>(EBADF), platform::getLastError());
        platform::HandleUseAs<platform::HandleObject> base(handle); // a base class, not the exact kind
        EXPECT_EQ(raw, base.get());
    }
    EXPECT_TRUE(platform::closeHandle(handle));
    // With no use left, the close destroys the object at once: registerHandle received the only
    // shared pointer, moved in.
    EXPECT_EQ(1, destroyed.load());
    expectBadHandle(handle);
    expectBadHandle(platform::NULL_HANDLE);
    expectBadHandle(0xFFFFFFFFu); // a slot never handed out
}

TEST(qelPlatformHandleTable, CloseDuringAUseDefersTheCleanUpToItsEnd)
{
    // One use and several nested ones: the clean-up waits for the outermost.
    for (int depth : {1, 6})
    {
        SCOPED_TRACE(depth);
        std::atomic<int> destroyed{0};
        std::atomic<int> insideAtDestruction{0};
        platform::Handle handle = platform::registerHandle(std::make_shared<Watched>(&destroyed, &insideAtDestruction));
        Signal inUse;
        Signal closed;
        // Starting at -1 makes the checks fail if the thread never reached the assignments.
        int destroyedBeforeLeaving = -1;
        int destroyedAfterLeaving = -1;
        bool validAfterClose = false;
        std::thread user([&] {
            {
                NestedUse use(handle, depth);
                // Counts one user inside the object, so the destructor reports whether it ran
                // during the use.
                use.uses.front()->get()->mInside.fetch_add(1);
                inUse.raise();
                // The user thread keeps all of its nested uses open while the main thread closes
                // the handle.
                closed.wait();
                validAfterClose = use.allValid();
                use.uses.front()->get()->mInside.fetch_sub(1);
                // Read after leaving the object but before the uses end: it must still be 0,
                // because only the end of the last use may destroy.
                destroyedBeforeLeaving = destroyed.load();
            }
            // The last use to leave ran the clean-up, on this thread.
            destroyedAfterLeaving = destroyed.load();
        });
        inUse.wait();
        // The close succeeds during the use but only retires the number; destruction waits.
        EXPECT_TRUE(platform::closeHandle(handle));
        EXPECT_EQ(0, destroyed.load());
        expectBadHandle(handle); // closed for new uses while the old one goes on
        closed.raise();
        user.join();
        EXPECT_TRUE(validAfterClose);
        EXPECT_EQ(0, destroyedBeforeLeaving);
        EXPECT_EQ(1, destroyedAfterLeaving);
        EXPECT_EQ(1, destroyed.load());
        EXPECT_EQ(0, insideAtDestruction.load());
    }
}

// Eight threads loop on the handle until their first failure: even ones through nested
// HandleUseAs, odd ones through shared pointers from lookupHandleAs. One close comes once 400 uses
// have been counted in total, and each thread's failure must carry EBADF. This runs 20 rounds at
// each depth.
TEST(qelPlatformHandleTable, ManyUsersOneCloserDestroyOnceAfterTheLastUser)
{
    const int users = 8;
    for (int depth : {1, 6})
    {
        SCOPED_TRACE(depth);
        for (int round = 0; round < 20; ++round)
        {
            std::atomic<int> destroyed{0};
            std::atomic<int> insideAtDestruction{0};
            platform::Handle handle =
                platform::registerHandle(std::make_shared<Watched>(&destroyed, &insideAtDestruction));
            std::atomic<int> uses{0};
            std::atomic<int> broken{0};
            std::atomic<int> wrongErrors{0};
            std::vector<std::thread> threads;
            for (int t = 0; t < users; ++t)
            {
                threads.emplace_back([&, t] {
                    for (;;)
                    {
                        if (t % 2 == 0)
                        {
                            NestedUse use(handle, depth);
                            if (!use.allPresent())
                            {
                                // Counts a failure whose last error is not EBADF; the thread then
                                // stops.
                                wrongErrors += platform::getLastError() != EBADF;
                                return;
                            }
                            Watched* object = use.uses.front()->get();
                            object->mInside.fetch_add(1);
                            // Being counted inside during the check means a destruction that
                            // overlaps it shows up in insideAtDestruction.
                            broken += !use.allValid();
                            object->mInside.fetch_sub(1);
                        }
                        else
                        {
                            // The shared pointers of lookupHandle keep the object beyond the close.
                            std::shared_ptr<Watched> object = platform::lookupHandleAs<Watched>(handle);
                            if (!object)
                            {
                                wrongErrors += platform::getLastError() != EBADF;
                                return;
                            }
                            broken += object->mAlive != kAlive;
                        }
                        uses.fetch_add(1);
                    }
                });
            }
            // Close once every user is under way.
            while (uses.load() < users * 50)
            {
                // Waits until 8 × 50 = 400 uses have been counted before closing.
                std::this_thread::yield();
            }
            // The single close must succeed; each thread ends when its next attempt fails.
            EXPECT_TRUE(platform::closeHandle(handle));
            for (std::thread& thread : threads)
            {
                thread.join();
            }
            EXPECT_EQ(0, broken.load());
            EXPECT_EQ(0, wrongErrors.load());
            // Exactly once, even when an odd thread held the last shared pointer; the object then
            // went when that pointer left its scope.
            EXPECT_EQ(1, destroyed.load());
            EXPECT_EQ(0, insideAtDestruction.load());
            expectBadHandle(handle);
        }
    }
}

// Six threads each register 3000 handles, check each through a typed use, swap it into a 64-entry
// ring and close whatever it displaced. exchange gives each handle to exactly one closer, a thread
// or the drain after the joins, so the destructions must total 18000.
TEST(qelPlatformHandleTable, RegisterAndCloseChurnAcrossThreads)
{
    const int threadCount = 6;
    const int perThread = 3000;
    std::atomic<int> destroyed{0};
    std::atomic<int> failures{0};
    // Handles cross threads through this ring: each thread closes handles another one made.
    std::vector<std::atomic<platform::Handle>> ring(64);
    for (auto& entry : ring)
    {
        entry.store(platform::NULL_HANDLE);
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t)
    {
        threads.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i)
            {
                auto object = std::make_shared<Watched>(&destroyed);
                Watched* raw = object.get();
                platform::Handle handle = platform::registerHandle(std::move(object));
                {
                    platform::HandleUseAs<Watched> use(handle);
                    // A failed registration or a use pointing at another object counts as a
                    // failure.
                    failures += handle == platform::NULL_HANDLE || use.get() != raw;
                }
                // Swap it into the ring and close whatever was there (some other thread's, or stale).
                platform::Handle previous = ring[(t * 7 + i) % ring.size()].exchange(handle);
                if (previous != platform::NULL_HANDLE)
                {
                    {
                        platform::HandleUseAs<Watched> use(previous);
                        failures += !use || use->mAlive != kAlive;
                    }
                    // Only this thread got the value out of the ring, so this close must not find
                    // the handle already closed.
                    failures += !platform::closeHandle(previous);
                    // Straight after the close, a new use of the value must fail, though other
                    // threads keep registering and may reuse the slot.
                    platform::HandleUse stale(previous);
                    failures += static_cast<bool>(stale);
                }
            }
        });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    for (auto& entry : ring)
    {
        // Closes the at most 64 handles still in the ring after all threads have ended.
        platform::Handle handle = entry.exchange(platform::NULL_HANDLE);
        if (handle != platform::NULL_HANDLE)
        {
            EXPECT_TRUE(platform::closeHandle(handle));
        }
    }
    EXPECT_EQ(0, failures.load());
    EXPECT_EQ(threadCount * perThread, destroyed.load());
}

TEST(qelPlatformHandleTable, StaleValuesAreNotHandedOutAgainSoon)
{
    std::atomic<int> destroyed{0};
    platform::Handle stale = platform::registerHandle(std::make_shared<Watched>(&destroyed));
    ASSERT_TRUE(platform::closeHandle(stale));
    // Far more closes than slots wait before reuse: values repeat only after thousands of reuses.
    std::set<platform::Handle> seen = {stale};
    for (int i = 0; i < 20000; ++i)
    {
        platform::Handle handle = platform::registerHandle(std::make_shared<Watched>(&destroyed));
        ASSERT_NE(platform::NULL_HANDLE, handle);
        ASSERT_TRUE(seen.insert(handle).second) << "handed out again: " << handle;
        ASSERT_TRUE(platform::closeHandle(handle));
    }
    // 20000 from the loop plus the first one.
    EXPECT_EQ(20001, destroyed.load());
    expectBadHandle(stale);
}

// Socket ids hold handles as signed 32-bit numbers: through the generation's wrap every value stays
// within 1 to 2^31-1, a live handle is never handed out again, and wrapped-away values stay stale.
TEST(qelPlatformHandleTable, GenerationWrapKeepsValuesPositiveAndSkipsLiveHandles)
{
    std::atomic<int> destroyed{0};
    // Stays open for the whole test, so a reissue of its value would show up as equal to it.
    platform::Handle live = platform::registerHandle(std::make_shared<Watched>(&destroyed));
    ASSERT_NE(platform::NULL_HANDLE, live);
    for (int i = 0; i < 4200; ++i)
    {
        // 4200 register-and-close pairs leave many freed slots waiting before the wrap is forced.
        ASSERT_TRUE(platform::closeHandle(platform::registerHandle(std::make_shared<Watched>(&destroyed))));
    }
    // The checks below take bits 20 and up of a handle as its generation: 2047 is 2^11−1, so 11
    // such bits above 20 lower bits top out at 2^31−1 and never touch the sign bit.
    platform::setFreedHandleGenerations(2047);
    std::vector<platform::Handle> beforeWrap;
    std::set<platform::Handle> afterWrap;
    // Every slot waiting now is reused once before a wrapped one returns; how many wait depends on
    // the tests that ran before in this process.
    for (int i = 0; i < 300000 && afterWrap.size() < 100; ++i)
    {
        platform::Handle handle = platform::registerHandle(std::make_shared<Watched>(&destroyed));
        ASSERT_NE(platform::NULL_HANDLE, handle);
        // As a signed 32-bit number the value must stay positive, so its top bit is never set.
        ASSERT_GT(static_cast<sint32>(handle), 0) << handle;
        ASSERT_NE(live, handle);
        if ((handle >> 20) == 2047)
        {
            beforeWrap.push_back(handle);
        }
        else
        {
            afterWrap.insert(handle);
        }
        ASSERT_TRUE(platform::closeHandle(handle));
    }
    ASSERT_FALSE(beforeWrap.empty());
    ASSERT_FALSE(afterWrap.empty());
    for (platform::Handle handle : beforeWrap)
    {
        // No value from before the wrap is handed out again after it, and each one stays bad.
        EXPECT_EQ(0u, afterWrap.count(handle));
        expectBadHandle(handle);
    }
    // The live handle survives the wrap: lookup still finds it, and its close succeeds.
    EXPECT_NE(nullptr, platform::lookupHandleAs<Watched>(live));
    EXPECT_TRUE(platform::closeHandle(live));
}

// The destructor calls into the table. It runs first from a close with no use open, then from the
// end of a use held by the thread that closed the handle.
TEST(qelPlatformHandleTable, CleanUpRunsOutsideTheTableLock)
{
    std::atomic<int> destroyed{0};
    platform::Handle handle = platform::registerHandle(std::make_shared<UsesTableWhenDestroyed>(&destroyed));
    EXPECT_TRUE(platform::closeHandle(handle)); // clean-up by the closer
    EXPECT_EQ(1, destroyed.load());

    handle = platform::registerHandle(std::make_shared<UsesTableWhenDestroyed>(&destroyed));
    {
        platform::HandleUse use(handle);
        // A thread closing what it uses itself: the close must return without waiting for that
        // use, or it never would.
        EXPECT_TRUE(platform::closeHandle(handle)); // the thread closes what it uses
        EXPECT_EQ(1, destroyed.load());
    } // clean-up by the last user
    EXPECT_EQ(2, destroyed.load());
}

// Over 50 rounds, four short-lived threads each take one use and end. After the joins the close
// must destroy at once, so no ended thread has left a use counted.
TEST(qelPlatformHandleTable, ThreadsEndingWhileOthersCloseLeaveNothingBehind)
{
    // Threads come and go while handles are used and closed.
    std::atomic<int> destroyed{0};
    for (int round = 0; round < 50; ++round)
    {
        platform::Handle handle = platform::registerHandle(std::make_shared<Watched>(&destroyed));
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
        {
            threads.emplace_back([handle] {
                platform::HandleUseAs<Watched> use(handle);
                EXPECT_TRUE(use);
            });
        }
        for (std::thread& thread : threads)
        {
            thread.join();
        }
        EXPECT_TRUE(platform::closeHandle(handle));
        EXPECT_EQ(round + 1, destroyed.load());
    }
}

TEST(qelPlatformHandleTable, AHoldKeepsTheObjectUntilLetGoOnAnyThread)
{
    std::atomic<int> destroyed{0};
    auto object = std::make_shared<Watched>(&destroyed);
    Watched* raw = object.get();
    platform::Handle handle = platform::registerHandle(std::move(object));
    EXPECT_EQ(raw, platform::holdHandle(handle));
    // Two holds, so the one unhold below still leaves one.
    EXPECT_EQ(raw, platform::holdHandle(handle)); // holds add up
    EXPECT_TRUE(platform::closeHandle(handle));
    expectBadHandle(handle);
    platform::setLastError(0);
    // A closed handle takes no new hold, even while older holds remain.
    EXPECT_EQ(nullptr, platform::holdHandle(handle));
    EXPECT_EQ(static_cast<uint32>(EBADF), platform::getLastError());
    platform::unholdHandle(handle);
    EXPECT_EQ(0, destroyed.load());
    // The raw pointer is still readable because one hold is left.
    EXPECT_EQ(kAlive, raw->mAlive);
    // The final unhold, from another thread, destroys the object there.
    std::thread other([handle] { platform::unholdHandle(handle); }); // the last hold ends elsewhere
    other.join();
    EXPECT_EQ(1, destroyed.load());
    // An unhold with no hold left changes nothing.
    platform::unholdHandle(handle); // no hold left: nothing happens
    EXPECT_EQ(1, destroyed.load());
}
