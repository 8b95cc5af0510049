/*
 * Tests suspendThread and resumeThread on Worker threads that spin a counter. A counter that stays
 * still means the thread is held, and a counter that changes means it runs. Every wait is bounded
 * by kBoundMs. The cases cover nesting counts, the MAXIMUM_SUSPEND_COUNT limit, blocked calls that
 * go on after a resume, ids from another process or an ended thread, a thread blocking SIGRTMIN +
 * 4 that makes suspend time out, self-suspension and concurrent suspenders. The resource tests
 * cover adding, replacing, finding and removing blocks keyed by exact name and type, and the error
 * codes for bad process ids and null texts.
 */
#include "qelPlatformProcess.h"
#include "qelPlatformThread.h"
#include "qelTestChild.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace QELLIB;
using namespace QELLIB::platform::process;

namespace
{
// Both suspendThread and resumeThread return this on failure, and the reason is read from
// platform::getLastError().
const uint32 kFailed = 0xFFFFFFFFu;
const long long kBoundMs = 5000; // every wait of the tests ends within this
const long long kStillMs = 50;   // how long a stopped counter is watched

typedef std::chrono::steady_clock Clock;

long long msSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Polls every 200 µs and gives up once more than kBoundMs have passed, so a broken case fails
// instead of hanging.
bool waitUntil(const std::function<bool()>& condition)
{
    const Clock::time_point start = Clock::now();
    while (!condition())
    {
        if (msSince(start) > kBoundMs)
        {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// True when the counter keeps one value across many reads spread over kStillMs.
bool staysStill(const std::atomic<uint64>& counter)
{
    // Relaxed loads are enough here, since only a change of value is looked for and no other data
    // is read through it.
    const uint64 first = counter.load(std::memory_order_relaxed);
    const Clock::time_point start = Clock::now();
    int reads = 0;
    // Both limits must be met: at least kStillMs and at least 100 reads. A slow scheduler that
    // grants few reads in 50 ms therefore still gets sampled 100 times.
    while (msSince(start) < kStillMs || reads < 100)
    {
        if (counter.load(std::memory_order_relaxed) != first)
        {
            return false;
        }
        ++reads;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return true;
}

// True once the counter differs from its value at the call, and false if it never changes within
// kBoundMs.
bool moves(const std::atomic<uint64>& counter)
{
    const uint64 first = counter.load(std::memory_order_relaxed);
    return waitUntil([&] { return counter.load(std::memory_order_relaxed) != first; });
}

uint32 ownThreadId()
{
    return platform::thread::getCurrentThreadId();
}

// A thread of this process running body(itself), which ends when stopping() turns true; the destructor
// resumes it fully, so a failed test never leaves it parked, then joins it.
class Worker
{
public:
    typedef std::function<void(Worker&)> Body;

    // Construction blocks until the thread has stored its id, so tid() can be used as soon as the
    // constructor returns. mThread is declared last, so every other member is initialized before
    // the lambda runs.
    explicit Worker(Body body)
        : mThread([this, body] {
              mTid.store(ownThreadId());
              body(*this);
          })
    {
        waitUntil([this] { return mTid.load() != 0; });
    }
    ~Worker()
    {
        // The thread is resumed until the count before the call is 0 or the call fails. After
        // three suspends, for example, the calls return 3, 2, 1 and then 0.
        for (uint32 i = 0; i < MAXIMUM_SUSPEND_COUNT; ++i)
        {
            const uint32 before = resumeThread(mTid.load());
            if (before == 0 || before == kFailed)
            {
                break;
            }
        }
        // The stop flag only takes effect once the thread is resumed, because a parked thread
        // could never see it and join would block.
        mStop.store(true);
        mThread.join();
    }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    uint32 tid() const { return mTid.load(); }
    bool stopping() const { return mStop.load(std::memory_order_relaxed); }

    std::atomic<uint64> counter{0};
    std::atomic<int> step{0}; // the body's progress, for tests that gate it

private:
    std::atomic<uint32> mTid{0};
    std::atomic<bool> mStop{false};
    std::thread mThread;
};

// A load followed by a store is enough instead of fetch_add, because only this thread writes the
// counter.
void spin(Worker& self)
{
    while (!self.stopping())
    {
        self.counter.store(self.counter.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }
}

// The scheduler state of one of our threads ('S' while it blocks), from /proc.
char threadState(uint32 tid)
{
    // The state field comes two characters after the last ')'. rfind skips any ')' inside the
    // command name: in "1234 (gtest) S 1 ...", text[close + 2] is 'S'. If the file cannot be read,
    // for example because the thread has ended, the result is '?'.
    std::ifstream file("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() ? text[close + 2] : '?';
}

// The numbers after the first word of the child's line are taken as its thread ids.
std::vector<uint32> idsOfLine(const std::string& line)
{
    std::vector<uint32> ids;
    for (unsigned long id : qeltest::numbersAfterFirstWord(line))
    {
        ids.push_back(static_cast<uint32>(id));
    }
    return ids;
}
} // namespace

TEST(qelPlatformProcessThreads, SuspendedThreadStopsAndResumedOneRuns)
{
    Worker worker(spin);
    ASSERT_TRUE(moves(worker.counter));
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        // The returned value is the count before the call, so 0 means the thread was running.
        ASSERT_EQ(0u, suspendThread(worker.tid()));
        EXPECT_TRUE(staysStill(worker.counter));
        ASSERT_EQ(1u, resumeThread(worker.tid()));
        EXPECT_TRUE(moves(worker.counter));
    }
}

TEST(qelPlatformProcessThreads, SuspensionsNestAndCount)
{
    struct Step
    {
        bool suspend;
        uint32 expected; // the count before the call
        bool stopped;    // the thread is held afterwards
    };
    // Two suspends raise the count to 2. The first resume returns 2 and leaves the thread held,
    // the next returns 1 and releases it, and a further resume returns 0 and changes nothing.
    const Step steps[] = {
        {true, 0, true},   {true, 1, true}, {false, 2, true},  {false, 1, false},
        {false, 0, false}, {true, 0, true}, {false, 1, false},
    };
    Worker worker(spin);
    ASSERT_TRUE(moves(worker.counter));
    int index = 0;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(index++);
        const uint32 before = step.suspend ? suspendThread(worker.tid()) : resumeThread(worker.tid());
        EXPECT_EQ(step.expected, before);
        if (step.stopped)
        {
            EXPECT_TRUE(staysStill(worker.counter));
        }
        else
        {
            EXPECT_TRUE(moves(worker.counter));
        }
    }
}

// Suspends return 0 up to MAXIMUM_SUSPEND_COUNT - 1. One more fails with EINVAL and leaves the
// count at the limit. Resumes then return the limit down to 2 with the thread still held, 1
// releases it, and the next returns 0.
TEST(qelPlatformProcessThreads, CountStopsAtTheLimit)
{
    Worker worker(spin);
    for (uint32 i = 0; i < MAXIMUM_SUSPEND_COUNT; ++i)
    {
        ASSERT_EQ(i, suspendThread(worker.tid()));
    }
    // The error is cleared first so that a stale value cannot pass the check.
    platform::setLastError(0);
    EXPECT_EQ(kFailed, suspendThread(worker.tid()));
    EXPECT_EQ(static_cast<uint32>(EINVAL), platform::getLastError());
    EXPECT_TRUE(staysStill(worker.counter));
    for (uint32 i = MAXIMUM_SUSPEND_COUNT; i > 1; --i)
    {
        ASSERT_EQ(i, resumeThread(worker.tid()));
    }
    EXPECT_TRUE(staysStill(worker.counter));
    EXPECT_EQ(1u, resumeThread(worker.tid()));
    EXPECT_EQ(0u, resumeThread(worker.tid()));
    EXPECT_TRUE(moves(worker.counter));
}

TEST(qelPlatformProcessThreads, BlockedCallsGoOnAfterResume)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the thread sanitizer holds a signal back until a plain read returns";
#endif
    // Both ends are closed last; the writing end first, so a reader left blocked by a failure ends.
    struct Pipe
    {
        // The -1 defaults let the destructor run after a failed pipe(); close(-1) fails with EBADF
        // and does nothing else.
        int ends[2] = {-1, -1};
        ~Pipe()
        {
            ::close(ends[1]);
            ::close(ends[0]);
        }
        void closeWritingEnd()
        {
            ::close(ends[1]);
            // Setting -1 stops the destructor from closing this descriptor number a second time.
            ends[1] = -1;
        }
    } pipe;
    ASSERT_EQ(0, ::pipe(pipe.ends));
    // -2 means the read has not returned yet, since read only returns values of -1 or more.
    std::atomic<ssize_t> readResult{-2};
    std::atomic<int> readError{0};
    char received = 0;
    Worker reader([&](Worker& self) {
        self.step.store(1);
        const ssize_t got = ::read(pipe.ends[0], &received, 1);
        readError.store(got < 0 ? errno : 0);
        readResult.store(got);
    });
    Worker sleeper([](Worker& self) {
        self.step.store(1);
        const Clock::time_point start = Clock::now();
        platform::thread::sleep(100);
        // The counter is reused here to hold the elapsed time of the sleep in milliseconds.
        self.counter.store(static_cast<uint64>(msSince(start)));
        self.step.store(2);
    });
    // Declared after the workers, so it is destroyed before them. Closing the writing end makes a
    // read that is still blocked return 0, and the reader's join can then finish.
    struct EndReader
    {
        Pipe& pipe;
        ~EndReader() { pipe.closeWritingEnd(); }
    } endReader{pipe};
    // State 'S' shows the thread has actually entered the blocking call, not just stored its step.
    ASSERT_TRUE(waitUntil([&] { return reader.step.load() == 1 && threadState(reader.tid()) == 'S'; }));
    ASSERT_TRUE(waitUntil([&] { return sleeper.step.load() == 1 && threadState(sleeper.tid()) == 'S'; }));

    ASSERT_EQ(0u, suspendThread(reader.tid())) << "error " << platform::getLastError();
    ASSERT_EQ(0u, suspendThread(sleeper.tid())) << "error " << platform::getLastError();
    // The byte arrives while the reader is parked.
    ASSERT_EQ(1, ::write(pipe.ends[1], "x", 1));
    // Held past the sleep's end and the byte's arrival: neither call returns while parked.
    bool held = true;
    const Clock::time_point start = Clock::now();
    // The watch lasts 200 ms, well past the 100 ms sleep and the byte's arrival.
    while (held && msSince(start) < 200)
    {
        held = readResult.load() == -2 && sleeper.step.load() == 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(held);
    EXPECT_EQ(1u, resumeThread(reader.tid()));
    EXPECT_EQ(1u, resumeThread(sleeper.tid()));

    ASSERT_TRUE(waitUntil([&] { return readResult.load() != -2; }));
    // After the resume the read must deliver the byte rather than fail, for example with EINTR.
    EXPECT_EQ(1, readResult.load()) << "errno " << readError.load();
    EXPECT_EQ('x', received);
    ASSERT_TRUE(waitUntil([&] { return sleeper.step.load() == 2; }));
    // The sleep must still last its full 100 ms even though the thread was parked during it.
    EXPECT_GE(sleeper.counter.load(), 100u);
}

TEST(qelPlatformProcessThreads, OnlyThreadsOfThisProcessAreTaken)
{
    // Argument "2" is passed to the child role "processThreads", whose first line carries two ids.
    qeltest::ChildProcess child("processThreads", {"2"});
    ASSERT_TRUE(child.started());
    std::string line;
    ASSERT_TRUE(child.readLine(line, 60000));
    const std::vector<uint32> childIds = idsOfLine(line);
    ASSERT_EQ(2u, childIds.size()) << line;

    // Neither 0, values of 0x80000000 or more, nor INT32_MAX may match a thread of this process.
    std::vector<uint32> ids = {0, 0x80000000u, 0xFFFFFFFFu, static_cast<uint32>(INT32_MAX)};
    ids.insert(ids.end(), childIds.begin(), childIds.end());
    for (uint32 id : ids)
    {
        SCOPED_TRACE(id);
        platform::setLastError(0);
        EXPECT_EQ(kFailed, suspendThread(id));
        EXPECT_EQ(static_cast<uint32>(ESRCH), platform::getLastError());
        platform::setLastError(0);
        EXPECT_EQ(kFailed, resumeThread(id));
        EXPECT_EQ(static_cast<uint32>(ESRCH), platform::getLastError());
    }

    // A signal sent by mistake (the reserved one ends a process that has no handler) shows here.
    ASSERT_TRUE(child.writeLine("end"));
    int code = -1;
    ASSERT_TRUE(child.wait(60000, &code));
    // Exit code 0 shows that no signal reached the child.
    EXPECT_EQ(0, code);
}

TEST(qelPlatformProcessThreads, EndedThreadIsNotFound)
{
    std::atomic<uint32> tid{0};
    // After the join, this id names a thread that has ended.
    std::thread([&] { tid.store(ownThreadId()); }).join();
    ASSERT_NE(0u, tid.load());
    platform::setLastError(0);
    EXPECT_EQ(kFailed, suspendThread(tid.load()));
    EXPECT_EQ(static_cast<uint32>(ESRCH), platform::getLastError());
    platform::setLastError(0);
    EXPECT_EQ(kFailed, resumeThread(tid.load()));
    EXPECT_EQ(static_cast<uint32>(ESRCH), platform::getLastError());
}

// With SIGRTMIN + 4 blocked, suspend fails with ETIMEDOUT and the count stays at 0, so resume
// returns 0 and the thread keeps running.
TEST(qelPlatformProcessThreads, ThreadBlockingTheSignalTimesOut)
{
    Worker worker([](Worker& self) {
        sigset_t reserved;
        sigemptyset(&reserved);
        sigaddset(&reserved, SIGRTMIN + 4);
        pthread_sigmask(SIG_BLOCK, &reserved, nullptr);
        self.step.store(1);
        while (self.step.load() == 1 && !self.stopping())
        {
            self.counter.store(self.counter.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        }
        // The signal left pending arrives now and finds nothing to do.
        pthread_sigmask(SIG_UNBLOCK, &reserved, nullptr);
        self.step.store(3);
        spin(self);
    });
    ASSERT_TRUE(waitUntil([&] { return worker.step.load() == 1; }));
    platform::setLastError(0);
    EXPECT_EQ(kFailed, suspendThread(worker.tid()));
    EXPECT_EQ(static_cast<uint32>(ETIMEDOUT), platform::getLastError());
    EXPECT_EQ(0u, resumeThread(worker.tid()));
    EXPECT_TRUE(moves(worker.counter));

    // Step 2 lets the worker unblock the signal. It then reaches step 3 and spins, and from there
    // suspend and resume must act as usual.
    worker.step.store(2);
    ASSERT_TRUE(waitUntil([&] { return worker.step.load() == 3; }));
    EXPECT_TRUE(moves(worker.counter));
    // A result of 0 shows that the late signal did not leave the thread parked.
    EXPECT_EQ(0u, resumeThread(worker.tid()));
    ASSERT_EQ(0u, suspendThread(worker.tid()));
    EXPECT_TRUE(staysStill(worker.counter));
    EXPECT_EQ(1u, resumeThread(worker.tid()));
    EXPECT_TRUE(moves(worker.counter));
}

TEST(qelPlatformProcessThreads, SelfSuspensionEndsWhenAnotherThreadResumes)
{
    // 0xDEAD stays in result until the self-suspend returns.
    std::atomic<uint32> result{0xDEADu};
    Worker worker([&](Worker& self) {
        self.step.store(1);
        result.store(suspendThread(ownThreadId()));
        self.step.store(2);
    });
    // Between its step and its park the thread blocks nowhere else, nobody else contending.
    ASSERT_TRUE(waitUntil([&] { return worker.step.load() == 1 && threadState(worker.tid()) == 'S'; }));
    bool held = true;
    const Clock::time_point start = Clock::now();
    while (held && msSince(start) < kStillMs)
    {
        held = worker.step.load() == 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(held);
    // The sentinel is still there, which shows the self-suspend has not returned.
    EXPECT_EQ(0xDEADu, result.load());
    // A suspend of a parked thread gives its count at once.
    EXPECT_EQ(1u, suspendThread(worker.tid()));
    EXPECT_EQ(2u, resumeThread(worker.tid()));
    EXPECT_EQ(1u, resumeThread(worker.tid()));
    ASSERT_TRUE(waitUntil([&] { return worker.step.load() == 2; }));
    // The self-suspend returns 0, the count it found before parking.
    EXPECT_EQ(0u, result.load());
}

// Four threads each suspend and resume the worker 200 times. No more than four suspensions are
// ever outstanding, so suspend must return under 4 and resume must return between 1 and 4. Any
// other value increments bad.
TEST(qelPlatformProcessThreads, ConcurrentSuspendersAgreeOnTheCount)
{
    const int kSuspenders = 4;
    const int kRounds = 200;
    Worker worker(spin);
    std::atomic<int> bad{0};
    std::vector<std::thread> suspenders;
    for (int i = 0; i < kSuspenders; ++i)
    {
        suspenders.emplace_back([&] {
            for (int round = 0; round < kRounds; ++round)
            {
                const uint32 before = suspendThread(worker.tid());
                if (before >= static_cast<uint32>(kSuspenders))
                {
                    ++bad;
                    continue;
                }
                const uint32 count = resumeThread(worker.tid());
                if (count == 0 || count > static_cast<uint32>(kSuspenders))
                {
                    ++bad;
                }
            }
        });
    }
    for (std::thread& suspender : suspenders)
    {
        suspender.join();
    }
    EXPECT_EQ(0, bad.load());
    // Once every pair has finished, the count must be back to 0.
    EXPECT_EQ(0u, resumeThread(worker.tid()));
    EXPECT_TRUE(moves(worker.counter));
}

// --- Module resources ------------------------------------------------------------------------

TEST(qelPlatformProcessResources, AddReplaceFindRemove)
{
    const uint32 self = getCurrentProcessId();
    // The explicit length of 12 keeps the embedded zero bytes, which the const char* constructor
    // would cut at the first zero.
    const std::string binary("\x00\x01\xFFtext\x00\x00end\x00", 12);
    struct Case
    {
        const char* label;
        std::string bytes;
    };
    const Case cases[] = {
        {"binary with zero bytes", binary},
        {"replaced by text", "other content"},
        {"empty", ""},
        {"one zero byte", std::string(1, '\0')},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // The empty case passes nullptr with size 0. Each add replaces the block from the previous
        // case.
        ASSERT_TRUE(addResource("threads.one", "DATA", c.bytes.empty() ? nullptr : c.bytes.data(), c.bytes.size()));
        // The vector is prefilled, so a find that appended to it or left its contents in place
        // would show up.
        std::vector<uint8> found = {9, 9, 9};
        ASSERT_TRUE(findResource(self, "threads.one", "DATA", found));
        EXPECT_EQ(c.bytes, std::string(found.begin(), found.end()));
    }
    // An empty block given with its address is the same as none.
    ASSERT_TRUE(addResource("threads.one", "DATA", binary.data(), 0));
    std::vector<uint8> found = {9};
    ASSERT_TRUE(findResource(self, "threads.one", "DATA", found));
    EXPECT_TRUE(found.empty());

    EXPECT_TRUE(removeResource("threads.one", "DATA"));
    platform::setLastError(0);
    // After the removal, both find and a second remove fail with ENOENT.
    EXPECT_FALSE(findResource(self, "threads.one", "DATA", found));
    EXPECT_EQ(static_cast<uint32>(ENOENT), platform::getLastError());
    platform::setLastError(0);
    EXPECT_FALSE(removeResource("threads.one", "DATA"));
    EXPECT_EQ(static_cast<uint32>(ENOENT), platform::getLastError());
}

TEST(qelPlatformProcessResources, NamesAndTypesMatchExactly)
{
    const uint32 self = getCurrentProcessId();
    // The same name with two types makes two separate entries, and empty name and type are
    // accepted as a key.
    ASSERT_TRUE(addResource("threads.Icon", "ICON", "icon", 4));
    ASSERT_TRUE(addResource("threads.Icon", "BITMAP", "bitmap", 6));
    ASSERT_TRUE(addResource("", "", "unnamed", 7));
    struct Case
    {
        const char* name;
        const char* type;
        const char* expected; // null: not found
    };
    // Lookups are case-sensitive, do no trimming and take no prefix. "threads.IconICON" with an
    // empty type shows that name and type are not joined into one key.
    const Case cases[] = {
        {"threads.Icon", "ICON", "icon"},
        {"threads.Icon", "BITMAP", "bitmap"},
        {"", "", "unnamed"},
        {"threads.icon", "ICON", nullptr},
        {"threads.Icon", "icon", nullptr},
        {"threads.Icon ", "ICON", nullptr},
        {"threads.Icon", "ICON ", nullptr},
        {"threads.Ico", "ICON", nullptr},
        {"threads.Icon", "", nullptr},
        {"", "ICON", nullptr},
        {"threads.IconICON", "", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + "/" + c.type);
        std::vector<uint8> found;
        platform::setLastError(0);
        if (c.expected != nullptr)
        {
            ASSERT_TRUE(findResource(self, c.name, c.type, found));
            EXPECT_EQ(std::string(c.expected), std::string(found.begin(), found.end()));
        }
        else
        {
            EXPECT_FALSE(findResource(self, c.name, c.type, found));
            EXPECT_EQ(static_cast<uint32>(ENOENT), platform::getLastError());
        }
    }
    // Removing one type leaves the other type under the same name in place.
    EXPECT_TRUE(removeResource("threads.Icon", "ICON"));
    std::vector<uint8> found;
    EXPECT_FALSE(findResource(self, "threads.Icon", "ICON", found));
    ASSERT_TRUE(findResource(self, "threads.Icon", "BITMAP", found));
    EXPECT_EQ("bitmap", std::string(found.begin(), found.end()));
    EXPECT_TRUE(removeResource("threads.Icon", "BITMAP"));
    EXPECT_TRUE(removeResource("", ""));
}

TEST(qelPlatformProcessResources, OtherProcessesAndNullTextsHaveNone)
{
    const uint32 self = getCurrentProcessId();
    ASSERT_TRUE(addResource("threads.shared", "DATA", "x", 1));
    struct Case
    {
        uint32 id;
        uint32 error;
    };
    // Id 0 and ids of 0x80000000 or more fail with EINVAL. Other ids that name no process this one
    // can read from fail with ESRCH.
    const Case cases[] = {
        {0, EINVAL},
        {0x80000000u, EINVAL},
        {0xFFFFFFFFu, EINVAL},
        {self + 1, ESRCH},
        {static_cast<uint32>(INT32_MAX), ESRCH},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        std::vector<uint8> found;
        platform::setLastError(0);
        EXPECT_FALSE(findResource(c.id, "threads.shared", "DATA", found));
        EXPECT_EQ(c.error, platform::getLastError());
        EXPECT_TRUE(found.empty());
    }

    // A live child process still has none of this process's resources, so the find fails with
    // ESRCH.
    qeltest::ChildProcess child("processThreads", {"1"});
    ASSERT_TRUE(child.started());
    std::string line;
    ASSERT_TRUE(child.readLine(line, 60000));
    std::vector<uint8> found;
    platform::setLastError(0);
    EXPECT_FALSE(findResource(static_cast<uint32>(child.pid()), "threads.shared", "DATA", found));
    EXPECT_EQ(static_cast<uint32>(ESRCH), platform::getLastError());
    ASSERT_TRUE(child.writeLine("end"));
    EXPECT_TRUE(child.wait(60000));

    // Failed finds must leave the caller's vector exactly as it was.
    const std::vector<uint8> untouched = {7};
    std::vector<uint8> data = untouched;
    platform::setLastError(0);
    EXPECT_FALSE(addResource(nullptr, "DATA", "x", 1));
    EXPECT_EQ(static_cast<uint32>(EINVAL), platform::getLastError());
    platform::setLastError(0);
    EXPECT_FALSE(addResource("threads.shared", nullptr, "x", 1));
    EXPECT_EQ(static_cast<uint32>(EINVAL), platform::getLastError());
    platform::setLastError(0);
    EXPECT_FALSE(addResource("threads.shared", "DATA", nullptr, 1));
    EXPECT_EQ(static_cast<uint32>(EINVAL), platform::getLastError());
    platform::setLastError(0);
    EXPECT_FALSE(findResource(self, nullptr, "DATA", data));
    EXPECT_EQ(static_cast<uint32>(EINVAL), platform::getLastError());
    platform::setLastError(0);
    EXPECT_FALSE(findResource(self, "threads.shared", nullptr, data));
    EXPECT_EQ(static_cast<uint32>(EINVAL), platform::getLastError());
    EXPECT_EQ(untouched, data);
    platform::setLastError(0);
    EXPECT_FALSE(removeResource(nullptr, "DATA"));
    EXPECT_EQ(static_cast<uint32>(EINVAL), platform::getLastError());
    platform::setLastError(0);
    EXPECT_FALSE(removeResource("threads.shared", nullptr));
    EXPECT_EQ(static_cast<uint32>(EINVAL), platform::getLastError());

    // The entry survives all the rejected calls with null texts.
    ASSERT_TRUE(findResource(self, "threads.shared", "DATA", data));
    EXPECT_EQ(std::vector<uint8>{'x'}, data);
    EXPECT_TRUE(removeResource("threads.shared", "DATA"));
}
