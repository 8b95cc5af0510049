/*
 * Checks four parts of the platform layer: the per-thread last-error slot, error-text formatting,
 * the handle table that owns HandleObject instances, and the EINTR retry helpers. The handle tests
 * register objects and look them up by their exact kind. They then close them, using a counter the
 * object bumps in its destructor to see exactly when the table lets go of it. Each retry test
 * first shows that, while an Interrupter aimed at the current thread lives, a plain blocking call
 * fails with EINTR. It then shows that the wrapped call still completes, and that any other error
 * comes back unchanged.
 */
#include "qelPlatform.h"
#include "qelTestInterrupter.h"
#include "internal/qelPlatformRetry.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <pthread.h>
#include <thread>
#include <time.h>
#include <unistd.h>

using namespace QELLIB;

TEST(qelPlatformLastError, IsKeptPerThread)
{
    // The main thread stores EACCES before the other thread starts, so a shared slot would let
    // that thread see it instead of 0.
    platform::setLastError(EACCES);
    // 12345 is a sentinel: if the lambda never stored a value, the expectation of 0 fails as well.
    uint32 seenElsewhere = 12345;
    std::thread other([&] {
        seenElsewhere = platform::getLastError();
        // Writing ENOENT here and then finding EACCES in the main thread shows that writes do not
        // leak back either.
        platform::setLastError(ENOENT);
    });
    // join orders the lambda's write to seenElsewhere before the read below, so the check has no
    // data race.
    other.join();
    EXPECT_EQ(0u, seenElsewhere);
    EXPECT_EQ(static_cast<uint32>(EACCES), platform::getLastError());
}

TEST(qelPlatformLastError, TextEndsWithCarriageReturnLineFeed)
{
    std::string text = platform::getErrorText(ENOENT);
    // Three is the least possible length: one character of message plus the two-character line
    // end. It also keeps the substr below from running past the start.
    ASSERT_GE(text.size(), 3u);
    EXPECT_EQ("\r\n", text.substr(text.size() - 2));
    EXPECT_NE(std::string::npos, text.find("No such file"));
    // A number without a message gives the empty text, never a crash.
    EXPECT_EQ("", platform::getErrorText(999999));
}

namespace
{
// Bumps the caller's counter when destroyed, so a test can see the moment the last shared_ptr to
// it drops.
struct Probe : platform::HandleObject
{
    explicit Probe(int* destroyed) : mDestroyed(destroyed) {}
    ~Probe() override { ++*mDestroyed; }
    int* mDestroyed;
};
// A second HandleObject kind, used to check that a typed lookup rejects a handle whose object is
// of another kind.
struct OtherKind : platform::HandleObject
{
};
} // namespace

TEST(qelPlatformHandles, CloseReleasesTheObjectAndStaleHandlesFail)
{
    int destroyed = 0;
    platform::Handle handle = platform::registerHandle(std::make_shared<Probe>(&destroyed));
    ASSERT_NE(platform::NULL_HANDLE, handle);
    EXPECT_NE(nullptr, platform::lookupHandleAs<Probe>(handle));
    EXPECT_EQ(nullptr, platform::lookupHandleAs<OtherKind>(handle)); // wrong kind
    // A lookup of the wrong kind fails the same way a stale handle does, by setting EBADF.
    EXPECT_EQ(static_cast<uint32>(EBADF), platform::getLastError());

    EXPECT_TRUE(platform::closeHandle(handle));
    // The table held the only reference, so closing destroys the Probe exactly once.
    EXPECT_EQ(1, destroyed);
    // Cleared so that the EBADF checked next can only come from the second close, not from the
    // lookup above.
    platform::setLastError(0);
    EXPECT_FALSE(platform::closeHandle(handle));
    EXPECT_EQ(static_cast<uint32>(EBADF), platform::getLastError());
    EXPECT_EQ(nullptr, platform::lookupHandle(handle));
    EXPECT_FALSE(platform::closeHandle(platform::NULL_HANDLE));

    platform::Handle next = platform::registerHandle(std::make_shared<OtherKind>());
    // Ids are not reused, so a stale copy of the closed handle can never reach the new object.
    EXPECT_NE(handle, next); // ids are not handed out again
    platform::closeHandle(next);
}

TEST(qelPlatformHandles, ObjectOutlivesCloseWhileInUse)
{
    int destroyed = 0;
    platform::Handle handle = platform::registerHandle(std::make_shared<Probe>(&destroyed));
    // The shared_ptr returned here keeps the object alive after closeHandle. Destruction waits
    // until this last reference is reset.
    std::shared_ptr<Probe> inUse = platform::lookupHandleAs<Probe>(handle);
    platform::closeHandle(handle);
    EXPECT_EQ(0, destroyed);
    inUse.reset();
    EXPECT_EQ(1, destroyed);
}

TEST(qelPlatformRetry, ReadBlockedUnderSignalsGetsTheData)
{
    int pipeEnds[2];
    // Nothing is ever written before the writer thread runs, so the read below blocks until it
    // does or a signal cuts it short.
    ASSERT_EQ(0, pipe2(pipeEnds, O_CLOEXEC));
    char byte = 0;
    {
        qeltest::Interrupter interrupter(pthread_self());
        // A plain read is cut short by the signals, so the retried one below meets them too.
        ssize_t got = ::read(pipeEnds[0], &byte, 1);
        // errno is copied at once because the assertion macros below may change it.
        const int error = errno;
        EXPECT_EQ(-1, got);
        EXPECT_EQ(EINTR, error);

        std::thread writer([&] {
            struct timespec pause = {0, 30000000};
            // The 30 ms pause is meant to let the signals hit the blocked read before the byte
            // arrives.
            nanosleep(&pause, nullptr); // lets the signals hit the blocked read first
            EXPECT_EQ(1, ::write(pipeEnds[1], "x", 1));
        });
        // retryOnInterrupt calls read again each time it fails with EINTR. It returns 1 only once
        // the writer's byte is there.
        EXPECT_EQ(1, platform::internal::retryOnInterrupt(::read, pipeEnds[0], &byte, 1));
        writer.join();
    }
    EXPECT_EQ('x', byte);
    ::close(pipeEnds[1]);
    ::close(pipeEnds[0]);

    // Any other failure ends the loop with its errno.
    ssize_t got = platform::internal::retryOnInterrupt(::read, -1, &byte, 1);
    // Copied immediately for the same reason as above. A bad descriptor gives EBADF, which ends
    // the loop on the first try.
    const int error = errno;
    EXPECT_EQ(-1, got);
    EXPECT_EQ(EBADF, error);
}

TEST(qelPlatformRetry, SleepUnderSignalsReachesItsDeadline)
{
    qeltest::Interrupter interrupter(pthread_self());
    // Adds the offset to the monotonic now and carries whole seconds out of tv_nsec. For example,
    // 990000000 ns plus 30000000 gives 1020000000, which becomes one more second and 20000000 ns.
    const auto deadlineIn = [](time_t seconds, long ns) {
        struct timespec deadline;
        clock_gettime(CLOCK_MONOTONIC, &deadline);
        deadline.tv_sec += seconds;
        deadline.tv_nsec += ns;
        deadline.tv_sec += deadline.tv_nsec / 1000000000L;
        deadline.tv_nsec %= 1000000000L;
        return deadline;
    };
    // A deadline far off, so only a signal ends this sleep.
    struct timespec deadline = deadlineIn(10, 0);
    // clock_nanosleep returns its error number instead of setting errno, which is why the Returned
    // variant of the helper is used below.
    EXPECT_EQ(EINTR, clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr));

    deadline = deadlineIn(0, 30000000L);
    // The helper retries while the return value is EINTR. With TIMER_ABSTIME, each retry aims at
    // the same absolute deadline, so time spent before a signal is not added again.
    EXPECT_EQ(0, platform::internal::retryOnInterruptReturned(clock_nanosleep, CLOCK_MONOTONIC, TIMER_ABSTIME,
                                                              &deadline, nullptr));
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Checks that the monotonic clock is at or past the deadline, comparing seconds first and
    // nanoseconds only on a tie.
    EXPECT_TRUE(now.tv_sec > deadline.tv_sec || (now.tv_sec == deadline.tv_sec && now.tv_nsec >= deadline.tv_nsec));

    // An error other than EINTR comes back at once.
    deadline.tv_nsec = -1;
    // A negative tv_nsec makes the call fail with EINVAL on its first try. The helper passes that
    // value through instead of looping.
    EXPECT_EQ(EINVAL, platform::internal::retryOnInterruptReturned(clock_nanosleep, CLOCK_MONOTONIC, TIMER_ABSTIME,
                                                                   &deadline, nullptr));
}
