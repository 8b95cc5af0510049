/*
 * Tests qelMutex both unnamed and named, where objects created with one name share a mutex across
 * threads and processes. The tests check reentrancy, exclusion, takeover after a holder thread or
 * process ends, removal of the name and its backing file, and the texts thrown when creation
 * fails. Holder keeps a mutex on a worker thread until the test lets go. freeWithin probes a named
 * mutex through the raw platform calls on a fresh thread, so a hold by the calling thread still
 * counts as taken. The cross-process tests drive the mutexHolder child role one line at a time.
 */
#include "qelMutex.h"

#include "qelCriticalSection.h"
#include "qelPlatform.h"
#include "qelPlatformShm.h"
#include "qelPlatformSync.h"
#include "qelTestChild.h"
#include "qelTestTempDir.h"
#include "qelTestWorker.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <memory>
#include <sys/stat.h>
#include <type_traits>

using namespace QELLIB;
namespace psync = QELLIB::platform::sync;

// These checks fail the build if qelMutex becomes copyable or if either class loses its virtual
// destructor; qelCriticalSection, by contrast, must stay copyable.
static_assert(!std::is_copy_constructible<qelMutex>::value, "a mutex owns its handle");
static_assert(!std::is_copy_assignable<qelMutex>::value, "a mutex owns its handle");
static_assert(std::has_virtual_destructor<qelMutex>::value, "deletable through a pointer to it");
static_assert(std::has_virtual_destructor<qelCriticalSection>::value, "deletable through a pointer to it");
static_assert(std::is_copy_constructible<qelCriticalSection>::value &&
                  std::is_copy_assignable<qelCriticalSection>::value,
              "objects holding a critical section are copied as values");

namespace
{
// Compared with EXPECT_STREQ against the const char* the constructor throws; an injected EEXIST on
// a name that cannot then be opened (absent or null) gives the second text, other failures give
// the first.
const char* const kCreateFailed = "CreateMutex() call failed. Unable to create a new mutex";
const char* const kCreateOrOpenFailed = "CreateMutex() call failed. Unable to create or open the mutex";

// A thread that reserves the mutex, holds it until let go, then releases it (or ends holding it).
class Holder
{
public:
    // Both futures are taken in the initializer list, before the worker starts, because get_future
    // may be called only once per promise and the thread waits on one of them.
    explicit Holder(qelMutex& mutex, bool releaseAtEnd = true)
        : mTakenFuture(mTaken.get_future()), mLetGoFuture(mLetGo.get_future())
    {
        // The mutex is captured by reference and must outlive the Holder; with releaseAtEnd false
        // the thread ends while holding it, which the takeover test needs.
        mWorker.reset(new qeltest::Worker([this, &mutex, releaseAtEnd] {
            mutex.reserve();
            mTaken.set_value();
            // The 10-second cap lets the thread finish even if the test never reaches letGo.
            mLetGoFuture.wait_for(std::chrono::seconds(10));
            if (releaseAtEnd)
            {
                mutex.release();
            }
        }));
    }
    // letGo comes first so the thread stops waiting before its Worker is destroyed.
    ~Holder()
    {
        letGo();
        mWorker.reset();
    }
    bool tookItWithin(int ms)
    {
        return mTakenFuture.wait_for(std::chrono::milliseconds(ms)) == std::future_status::ready;
    }
    // The flag stops a second set_value, which would throw std::future_error; tests call letGo and
    // then the destructor calls it again.
    void letGo()
    {
        if (!mLetGoDone)
        {
            mLetGoDone = true;
            mLetGo.set_value();
        }
    }
    bool endedWithin(int ms) { return mWorker->doneWithin(ms); }

private:
    std::promise<void> mTaken;
    std::future<void> mTakenFuture;
    std::promise<void> mLetGo;
    std::future<void> mLetGoFuture;
    bool mLetGoDone = false;
    std::unique_ptr<qeltest::Worker> mWorker; // last: ends before the promises it uses
};

// Whether another thread can take the named mutex within the time (released again at once).
bool freeWithin(const std::string& name, uint32 ms)
{
    // Returns false and records a test failure when nothing of that name exists, since the probe
    // only opens. With ms 0 the wait acts as a try-lock.
    platform::Handle handle = psync::openMutex(name.c_str());
    if (handle == platform::NULL_HANDLE)
    {
        ADD_FAILURE() << "no mutex named " << name;
        return false;
    }
    // The wait runs on a new thread because the caller may hold the mutex itself and a reentrant
    // wait would succeed at once; WAIT_ABANDONED counts as taken, and the probe releases it either
    // way. get() blocks until the wait ends, so the handle is closed only afterwards.
    bool taken = std::async(std::launch::async, [handle, ms] {
                     uint32 result = psync::waitForMutex(handle, ms);
                     bool ok = result == psync::WAIT_OBJECT_0 || result == psync::WAIT_ABANDONED;
                     if (ok)
                     {
                         psync::releaseMutex(handle);
                     }
                     return ok;
                 }).get();
    platform::closeHandle(handle);
    return taken;
}

// lstat examines the path itself, so a symbolic link counts as present even if its target is gone.
bool fileExists(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// The file that backs a named mutex, checked to show that nothing is left behind.
std::string mutexPath(const std::string& name)
{
    return platform::shm::filePath(platform::shm::Kind::Mutex, name);
}
} // namespace

// Two reserves need two releases: after the first release the count is still 1, so the worker
// stays blocked until the second.
TEST(qelMutex, UnnamedIsReentrantAndExclusive)
{
    qelMutex mutex;
    mutex.reserve();
    mutex.reserve();
    qeltest::Worker other([&] {
        mutex.reserve();
        mutex.release();
    });
    EXPECT_FALSE(other.doneWithin(100));
    mutex.release();
    EXPECT_FALSE(other.doneWithin(50)); // still held once
    mutex.release();
    EXPECT_TRUE(other.doneWithin(5000));
}

TEST(qelMutex, ObjectsOfOneNameAreOneMutex)
{
    // The long name is over 300 characters and differs from its partner only in the last one, so a
    // mapping that cut names short would merge them.
    std::string longName = qeltest::uniqueName("qelMutexLong") + std::string(300, 'x');
    std::string slashName = qeltest::uniqueName("qelMutexDir") + "/sub";
    struct
    {
        std::string name;
        std::string similar;
    } cases[] = {{qeltest::uniqueName("qelMutexPlain"), ""},
                 {slashName, slashName.substr(0, slashName.size() - 4) + "%2Fsub"},
                 {longName + "a", longName + "b"}};
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.name);
        qelMutex first(test.name.c_str());
        qelMutex second(test.name.c_str());
        EXPECT_TRUE(qelMutex::exist(test.name.c_str()));
        first.reserve();
        {
            qeltest::Worker other([&] {
                second.reserve();
                second.release();
            });
            EXPECT_FALSE(other.doneWithin(100));
            if (!test.similar.empty())
            {
                // Created before the probe because freeWithin only opens. While first holds
                // test.name, a 0 ms take of the similar name succeeds only if it is a separate
                // mutex.
                qelMutex similar(test.similar.c_str());
                EXPECT_TRUE(freeWithin(test.similar, 0)); // a similar name is another mutex
            }
            first.release();
            EXPECT_TRUE(other.doneWithin(5000));
        }
    }
}

TEST(qelMutex, ExistAnswersWithoutCreating)
{
    std::string name = qeltest::uniqueName("qelMutexExist");
    // Asked twice so that a first call that created the mutex would show up on the second.
    EXPECT_FALSE(qelMutex::exist(name.c_str()));
    EXPECT_FALSE(qelMutex::exist(name.c_str()));
    EXPECT_FALSE(fileExists(mutexPath(name)));
    {
        qelMutex mutex(name.c_str());
        EXPECT_TRUE(qelMutex::exist(name.c_str()));
        qelMutex again(name.c_str());
        EXPECT_TRUE(qelMutex::exist(name.c_str()));
    }
    // Once the last object of the name is gone, the name and its file must both be gone.
    EXPECT_FALSE(qelMutex::exist(name.c_str()));
    EXPECT_FALSE(fileExists(mutexPath(name)));
    // A null or empty name never reports an existing mutex.
    EXPECT_FALSE(qelMutex::exist(nullptr));
    EXPECT_FALSE(qelMutex::exist(""));
}

TEST(qelMutex, DestroyingReleasesOnlyTheDestroyingThreadsHold)
{
    std::string name = qeltest::uniqueName("qelMutexDestroy");
    // keeper keeps the name alive between the two parts, since freeWithin can only open an
    // existing mutex.
    qelMutex keeper(name.c_str());

    // Held once by the destroying thread: free afterwards, while that thread still runs (its end
    // would free the mutex anyway).
    {
        std::promise<void> destroyed;
        std::promise<void> letGo;
        // The thread holds once and destroys its object, then keeps running until letGo, so the
        // free mutex at the probe cannot be put down to the thread ending.
        qeltest::Worker destroyer([&] {
            {
                qelMutex mutex(name.c_str());
                mutex.reserve();
            }
            destroyed.set_value();
            letGo.get_future().wait_for(std::chrono::seconds(10));
        });
        ASSERT_EQ(std::future_status::ready, destroyed.get_future().wait_for(std::chrono::seconds(5)));
        EXPECT_TRUE(freeWithin(name, 0));
        letGo.set_value();
    }

    // Held by another thread: destroying an object of the name leaves that hold in place.
    Holder owner(keeper);
    ASSERT_TRUE(owner.tookItWithin(5000));
    {
        qelMutex other(name.c_str());
    }
    // The owner thread still holds it, so a 100 ms take must fail even after the main thread's
    // object is destroyed.
    EXPECT_FALSE(freeWithin(name, 100));
    owner.letGo();
    ASSERT_TRUE(owner.endedWithin(5000));
    EXPECT_TRUE(freeWithin(name, 0));
}

TEST(qelMutex, AThreadThatEndsHoldingItIsTakenOver)
{
    // Both kinds must hand a mutex abandoned by an ended thread to the next waiter; only the named
    // one can also be probed by name.
    for (bool named : {false, true})
    {
        SCOPED_TRACE(named ? "named" : "unnamed");
        std::string name = qeltest::uniqueName("qelMutexAbandoned");
        std::unique_ptr<qelMutex> mutex(named ? new qelMutex(name.c_str()) : new qelMutex());
        {
            Holder dies(*mutex, false);
            ASSERT_TRUE(dies.tookItWithin(5000));
        }
        Holder taker(*mutex);
        ASSERT_TRUE(taker.tookItWithin(5000));
        if (named)
        {
            // This shows the taker became the owner, rather than the abandoned mutex being left
            // free.
            EXPECT_FALSE(freeWithin(name, 100)); // the taker owns it
            taker.letGo();
            ASSERT_TRUE(taker.endedWithin(5000));
            EXPECT_TRUE(freeWithin(name, 0));
        }
    }
}

TEST(qelMutex, CreationFailuresThrowTheTexts)
{
    std::string existing = qeltest::uniqueName("qelMutexThere");
    qelMutex keeper(existing.c_str());
    std::string absent = qeltest::uniqueName("qelMutexAbsent");
    struct
    {
        uint32 error;
        const char* name;
        const char* thrown; // null: the construction succeeds
    } cases[] = {{ENOSPC, absent.c_str(), kCreateFailed},
                 {EACCES, existing.c_str(), kCreateFailed},
                 {EEXIST, absent.c_str(), kCreateOrOpenFailed},
                 {EEXIST, existing.c_str(), nullptr}, // opened instead
                 {ENOSPC, nullptr, kCreateFailed},
                 {EEXIST, nullptr, kCreateOrOpenFailed}};
    for (const auto& test : cases)
    {
        SCOPED_TRACE(std::to_string(test.error) + " " + (test.name ? test.name : "(null)"));
        // Each case injects an errno into the mutex creation that follows; a case with a null
        // thrown text must succeed by opening the existing mutex.
        psync::failNextMutexCreation(test.error);
        try
        {
            qelMutex mutex(test.name);
            EXPECT_EQ(nullptr, test.thrown);
            keeper.reserve();
            EXPECT_FALSE(freeWithin(existing, 50)); // opened the very mutex the keeper holds
            keeper.release();
        }
        catch (const char* text)
        {
            // If a case that should succeed throws, the ASSERT ends the whole test.
            ASSERT_NE(nullptr, test.thrown);
            EXPECT_STREQ(test.thrown, text);
        }
        catch (...)
        {
            ADD_FAILURE() << "not a plain text";
        }
    }
    // None of the failed creations may leave the absent name behind.
    EXPECT_FALSE(qelMutex::exist(absent.c_str()));

    // The default constructor reports nothing; its mutex then does nothing.
    psync::failNextMutexCreation(ENOSPC);
    qelMutex unnamed;
    qeltest::Worker([&] {
        unnamed.reserve();
        unnamed.release();
    });
    unnamed.reserve();
    unnamed.release();
}

// Child: takes the named mutex, says "held", then obeys "release" and "exit".
QEL_TEST_CHILD_ROLE(mutexHolder)
{
    // Exit code 2 means no name was given; 3 means the parent's channel closed before "exit".
    if (args.empty())
    {
        return 2;
    }
    qelMutex mutex(args[0].c_str());
    mutex.reserve();
    qeltest::sendToParent("held");
    std::string line;
    while (qeltest::receiveFromParent(line))
    {
        if (line == "release")
        {
            mutex.release();
            qeltest::sendToParent("released");
        }
        else if (line == "exit")
        {
            return 0;
        }
    }
    return 3;
}

TEST(qelMutex, AnotherProcessHoldsThenReleases)
{
    std::string name = qeltest::uniqueName("qelMutexCross");
    qelMutex mutex(name.c_str());
    qeltest::ChildProcess child("mutexHolder", {name});
    std::string line;
    // The 60-second limit allows for a slow child start; "held" must come before the parent tests
    // exclusion.
    ASSERT_TRUE(child.readLine(line, 60000));
    ASSERT_EQ("held", line);

    Holder waiter(mutex);
    // The child holds it, so the waiter stays blocked for 200 ms; after "release" it must get it
    // within 5 s.
    EXPECT_FALSE(waiter.tookItWithin(200));
    ASSERT_TRUE(child.writeLine("release"));
    EXPECT_TRUE(waiter.tookItWithin(5000));
    waiter.letGo();
    ASSERT_TRUE(waiter.endedWithin(5000));

    ASSERT_TRUE(child.writeLine("exit"));
    int code = -1;
    ASSERT_TRUE(child.wait(60000, &code));
    EXPECT_EQ(0, code);
}

TEST(qelMutex, AKilledHolderIsTakenOver)
{
    std::string name = qeltest::uniqueName("qelMutexKilled");
    // Here the child creates the name and the parent only opens it.
    qeltest::ChildProcess child("mutexHolder", {name});
    std::string line;
    ASSERT_TRUE(child.readLine(line, 60000));
    ASSERT_EQ("held", line);

    qelMutex mutex(name.c_str());
    Holder taker(mutex);
    EXPECT_FALSE(taker.tookItWithin(100));
    // Signal 9 (SIGKILL) ends the child without running its destructors; the waiting taker must
    // then get the mutex.
    child.kill(9);
    ASSERT_TRUE(taker.tookItWithin(5000));
    EXPECT_FALSE(freeWithin(name, 100)); // the taker owns it now
    taker.letGo();
    ASSERT_TRUE(taker.endedWithin(5000));
    EXPECT_TRUE(freeWithin(name, 0));
}

TEST(qelMutex, AKilledCreatorLeavesNoName)
{
    // The child holds the only object of this name, so after it is killed and reaped neither the
    // name nor its file may remain.
    std::string name = qeltest::uniqueName("qelMutexCreatorKilled");
    qeltest::ChildProcess child("mutexHolder", {name});
    std::string line;
    ASSERT_TRUE(child.readLine(line, 60000));
    ASSERT_EQ("held", line);
    EXPECT_TRUE(qelMutex::exist(name.c_str()));

    child.kill(9);
    ASSERT_TRUE(child.wait(60000));
    EXPECT_FALSE(qelMutex::exist(name.c_str()));
    EXPECT_FALSE(fileExists(mutexPath(name)));
}
