#include "qelPlatformShm.h"
#include "qelPlatformSync.h"
#include "qelTestChild.h"
#include "qelTestTempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

using namespace QELLIB;
using namespace QELLIB::platform::sync;
using QELLIB::platform::Handle;
using QELLIB::platform::NULL_HANDLE;

namespace
{
namespace shm = QELLIB::platform::shm;

// Runs body on a thread of its own and returns its result. A body that does not end within 5 s
// aborts the program: a hang fails the test instead of stalling the run.
template <class Body>
auto onOtherThread(Body body) -> decltype(body())
{
    std::packaged_task<decltype(body())()> task(body);
    auto result = task.get_future();
    std::thread thread(std::move(task));
    if (result.wait_for(std::chrono::seconds(5)) != std::future_status::ready)
    {
        std::fprintf(stderr, "a thread of the test did not finish in time\n");
        std::abort();
    }
    thread.join();
    return result.get();
}

// What another thread sees: a try without waiting, released again at once when it succeeds.
uint32 tryFromOtherThread(Handle handle)
{
    return onOtherThread([handle] {
        uint32 result = waitForMutex(handle, 0);
        if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED)
        {
            releaseMutex(handle);
        }
        return result;
    });
}

uint32 lastError()
{
    return platform::getLastError();
}

bool fileExists(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

std::string mutexPath(const std::string& name)
{
    return shm::filePath(shm::Kind::Mutex, name);
}

class Closer
{
public:
    explicit Closer(Handle handle) : mHandle(handle) {}
    ~Closer() { close(); }
    void close()
    {
        if (mHandle != NULL_HANDLE)
        {
            platform::closeHandle(mHandle);
            mHandle = NULL_HANDLE;
        }
    }

private:
    Handle mHandle;
};

// Holds an OFD read lock on a file, as a process using the object does.
class ForeignUser
{
public:
    explicit ForeignUser(const std::string& path) : mFd(::open(path.c_str(), O_RDWR | O_CLOEXEC))
    {
        struct flock lock;
        std::memset(&lock, 0, sizeof(lock));
        lock.l_type = F_RDLCK;
        lock.l_whence = SEEK_SET;
        mLocked = mFd >= 0 && fcntl(mFd, F_OFD_SETLK, &lock) == 0;
    }
    ~ForeignUser()
    {
        if (mFd >= 0)
        {
            ::close(mFd);
        }
    }
    bool locked() const { return mLocked; }

private:
    int mFd;
    bool mLocked = false;
};

std::string readAll(const std::string& path)
{
    std::string bytes;
    qeltest::readFileBytes(path, bytes);
    return bytes;
}

// Owner, mode and size of a file and a short part of it from a byte on: enough to tell what a
// failing case found, without kilobytes of content.
std::string describeFile(const std::string& path, size_t from = 0)
{
    struct stat info;
    if (lstat(path.c_str(), &info) != 0)
    {
        return path + ": " + std::strerror(errno);
    }
    const std::string bytes = readAll(path);
    std::string excerpt;
    for (size_t i = from; i < bytes.size() && i < from + 32; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        char shown[8];
        std::snprintf(shown, sizeof shown, c >= 0x20 && c < 0x7F ? "%c" : "\\x%02x", c);
        excerpt += shown;
    }
    char text[160];
    std::snprintf(text, sizeof text, " (uid %u, mode %04o, %zu bytes); from byte %zu: \"",
                  static_cast<unsigned>(info.st_uid), static_cast<unsigned>(info.st_mode & 07777), bytes.size(), from);
    return path + text + excerpt + "\"";
}

// Whether the file still holds exactly these bytes; a mismatch shows the file from the first
// differing byte.
::testing::AssertionResult holdsBytes(const std::string& path, const std::string& expected)
{
    const std::string bytes = readAll(path);
    if (bytes == expected)
    {
        return ::testing::AssertionSuccess();
    }
    size_t from = 0;
    while (from < bytes.size() && from < expected.size() && bytes[from] == expected[from])
    {
        ++from;
    }
    return ::testing::AssertionFailure() << expected.size() << " bytes expected in " << describeFile(path, from);
}

// Removes a file at the end of a scope, also when the test stops early.
class Unlinker
{
public:
    explicit Unlinker(std::string path) : mPath(std::move(path)) {}
    ~Unlinker() { unlink(mPath.c_str()); }
    Unlinker(const Unlinker&) = delete;
    Unlinker& operator=(const Unlinker&) = delete;

private:
    std::string mPath;
};
} // namespace

TEST(qelPlatformSyncMutex, IsRecursiveExclusiveAndOnlyTheOwnerReleases)
{
    for (bool named : {false, true})
    {
        SCOPED_TRACE(named ? "named" : "unnamed");
        std::string name = qeltest::uniqueName("qelSyncRecursive");
        Handle mutex = createMutex(named ? name.c_str() : nullptr);
        ASSERT_NE(NULL_HANDLE, mutex);
        EXPECT_EQ(0u, lastError());
        Closer closer(mutex);

        EXPECT_EQ(WAIT_OBJECT_0, waitForMutex(mutex, 0));
        EXPECT_EQ(WAIT_OBJECT_0, waitForMutex(mutex, INFINITE));
        EXPECT_EQ(WAIT_TIMEOUT, tryFromOtherThread(mutex));

        // A thread that does not own it cannot release it, and the owner keeps both holds.
        uint32 error = onOtherThread([mutex] {
            bool released = releaseMutex(mutex);
            return released ? 0u : platform::getLastError();
        });
        EXPECT_EQ(static_cast<uint32>(EPERM), error);
        EXPECT_TRUE(releaseMutex(mutex));
        EXPECT_EQ(WAIT_TIMEOUT, tryFromOtherThread(mutex));
        EXPECT_TRUE(releaseMutex(mutex));
        EXPECT_EQ(WAIT_OBJECT_0, tryFromOtherThread(mutex));

        EXPECT_FALSE(releaseMutex(mutex));
        EXPECT_EQ(static_cast<uint32>(EPERM), lastError());
    }
}

TEST(qelPlatformSyncMutex, AHeldMutexActsAsItsHandleAndOutlivesItsClose)
{
    for (bool named : {false, true})
    {
        SCOPED_TRACE(named ? "named" : "unnamed");
        std::string name = qeltest::uniqueName("qelSyncHeld");
        Handle mutex = createMutex(named ? name.c_str() : nullptr);
        ASSERT_NE(NULL_HANDLE, mutex);
        MutexObject* held = holdMutex(mutex);
        ASSERT_NE(nullptr, held);

        EXPECT_EQ(WAIT_OBJECT_0, waitForHeldMutex(held, 0));
        EXPECT_EQ(WAIT_OBJECT_0, waitForMutex(mutex, INFINITE)); // one mutex, recursive across both
        EXPECT_EQ(WAIT_TIMEOUT, tryFromOtherThread(mutex));
        uint32 error = onOtherThread([held] { return releaseHeldMutex(held) ? 0u : platform::getLastError(); });
        EXPECT_EQ(static_cast<uint32>(EPERM), error);
        EXPECT_TRUE(releaseMutex(mutex));
        EXPECT_TRUE(releaseHeldMutex(held));
        EXPECT_FALSE(releaseHeldMutex(held));
        EXPECT_EQ(static_cast<uint32>(EPERM), lastError());

        // Closed while held: the handle is gone, the held mutex still works until it is let go.
        platform::closeHandle(mutex);
        EXPECT_EQ(WAIT_FAILED, waitForMutex(mutex, 0));
        EXPECT_EQ(static_cast<uint32>(EBADF), lastError());
        EXPECT_EQ(WAIT_OBJECT_0, onOtherThread([held] {
                      uint32 result = waitForHeldMutex(held, 1000);
                      releaseHeldMutex(held);
                      return result;
                  }));
        unholdMutex(mutex);
    }

    struct NotAMutex : platform::HandleObject
    {
        explicit NotAMutex(bool* destroyed) : mDestroyed(destroyed) {}
        ~NotAMutex() override { *mDestroyed = true; }
        bool* mDestroyed;
    };
    bool destroyed = false;
    Handle other = platform::registerHandle(std::make_shared<NotAMutex>(&destroyed));
    for (Handle handle : {NULL_HANDLE, other})
    {
        SCOPED_TRACE(handle);
        platform::setLastError(0);
        EXPECT_EQ(nullptr, holdMutex(handle));
        EXPECT_EQ(static_cast<uint32>(EBADF), lastError());
    }
    EXPECT_TRUE(platform::closeHandle(other));
    EXPECT_TRUE(destroyed); // the failed hold left no use behind
}

TEST(qelPlatformSyncMutex, HandlesOfOneNameShareTheMutexAndTheLastCloseRemovesIt)
{
    std::string name = qeltest::uniqueName("qelSyncShared");
    Handle first = createMutex(name.c_str());
    ASSERT_NE(NULL_HANDLE, first);
    EXPECT_EQ(0u, lastError());
    Handle second = createMutex(name.c_str());
    ASSERT_NE(NULL_HANDLE, second);
    EXPECT_EQ(static_cast<uint32>(EEXIST), lastError()); // as ERROR_ALREADY_EXISTS, with a handle
    EXPECT_NE(first, second);
    Handle third = openMutex(name.c_str());
    ASSERT_NE(NULL_HANDLE, third);

    ASSERT_EQ(WAIT_OBJECT_0, waitForMutex(first, 0));
    EXPECT_EQ(WAIT_TIMEOUT, tryFromOtherThread(second));
    EXPECT_EQ(WAIT_TIMEOUT, tryFromOtherThread(third));
    EXPECT_TRUE(releaseMutex(third)); // the owner may release through any handle of the name
    EXPECT_EQ(WAIT_OBJECT_0, tryFromOtherThread(second));

    platform::closeHandle(first);
    platform::closeHandle(second);
    EXPECT_TRUE(fileExists(mutexPath(name)));
    platform::closeHandle(third);
    EXPECT_FALSE(fileExists(mutexPath(name)));
    EXPECT_EQ(NULL_HANDLE, openMutex(name.c_str()));
    EXPECT_EQ(static_cast<uint32>(ENOENT), lastError());
}

TEST(qelPlatformSyncMutex, BadNamesAndHandlesFail)
{
    std::string absent = qeltest::uniqueName("qelSyncAbsent");
    struct
    {
        const char* name;
        uint32 error;
    } opens[] = {{nullptr, EINVAL}, {"", EINVAL}, {absent.c_str(), ENOENT}};
    for (const auto& test : opens)
    {
        platform::setLastError(0);
        EXPECT_EQ(NULL_HANDLE, openMutex(test.name));
        EXPECT_EQ(test.error, lastError());
    }
    EXPECT_FALSE(fileExists(mutexPath(absent))); // opening never creates

    std::string tooLong(40000, 'n');
    EXPECT_EQ(NULL_HANDLE, createMutex(tooLong.c_str()));
    EXPECT_EQ(static_cast<uint32>(ENAMETOOLONG), lastError());

    struct NotAMutex : platform::HandleObject
    {
    };
    Handle other = platform::registerHandle(std::make_shared<NotAMutex>());
    Handle closed = createMutex(nullptr);
    platform::closeHandle(closed);
    for (Handle handle : {NULL_HANDLE, closed, other})
    {
        platform::setLastError(0);
        EXPECT_EQ(WAIT_FAILED, waitForMutex(handle, 0));
        EXPECT_EQ(static_cast<uint32>(EBADF), lastError());
        platform::setLastError(0);
        EXPECT_FALSE(releaseMutex(handle));
        EXPECT_EQ(static_cast<uint32>(EBADF), lastError());
    }
    platform::closeHandle(other);
}

TEST(qelPlatformSyncMutex, AHolderThatEndedIsTakenOverOnce)
{
    for (bool named : {false, true})
    {
        SCOPED_TRACE(named ? "named" : "unnamed");
        std::string name = qeltest::uniqueName("qelSyncAbandoned");
        Handle mutex = createMutex(named ? name.c_str() : nullptr);
        ASSERT_NE(NULL_HANDLE, mutex);
        Closer closer(mutex);

        // Held twice by a thread that ends without releasing.
        onOtherThread([mutex] { return waitForMutex(mutex, 0) + waitForMutex(mutex, 0); });

        EXPECT_EQ(WAIT_ABANDONED, waitForMutex(mutex, 1000));
        EXPECT_EQ(WAIT_TIMEOUT, tryFromOtherThread(mutex)); // the taker owns it now
        // One hold of its own, not the dead holder's two.
        EXPECT_TRUE(releaseMutex(mutex));
        EXPECT_EQ(WAIT_OBJECT_0, tryFromOtherThread(mutex)); // consistent again: no second takeover
        EXPECT_EQ(WAIT_OBJECT_0, waitForMutex(mutex, 0));
        EXPECT_TRUE(releaseMutex(mutex));
    }
}

TEST(qelPlatformSyncMutex, TimedWaitLastsItsTimeOut)
{
    Handle mutex = createMutex(nullptr);
    Closer closer(mutex);
    ASSERT_EQ(WAIT_OBJECT_0, waitForMutex(mutex, 0));
    auto elapsed = onOtherThread([mutex] {
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(WAIT_TIMEOUT, waitForMutex(mutex, 150));
        return std::chrono::steady_clock::now() - start;
    });
    EXPECT_GE(elapsed, std::chrono::milliseconds(145));
    releaseMutex(mutex);
}

TEST(qelPlatformSyncMutex, ForcedCreationFailureHitsOnlyTheNextCreation)
{
    for (uint32 error : {static_cast<uint32>(ENOSPC), static_cast<uint32>(EEXIST)})
    {
        for (bool named : {false, true})
        {
            SCOPED_TRACE(std::to_string(error) + (named ? " named" : " unnamed"));
            std::string name = qeltest::uniqueName("qelSyncSeam");
            const char* text = named ? name.c_str() : nullptr;
            failNextMutexCreation(error);
            EXPECT_EQ(NULL_HANDLE, createMutex(text));
            EXPECT_EQ(error, lastError());
            EXPECT_FALSE(fileExists(mutexPath(name)));

            Handle mutex = createMutex(text);
            EXPECT_NE(NULL_HANDLE, mutex);
            EXPECT_EQ(0u, lastError());
            platform::closeHandle(mutex);
        }
    }
    failNextMutexCreation(ENOSPC);
    failNextMutexCreation(0); // cleared
    Handle mutex = createMutex(nullptr);
    EXPECT_NE(NULL_HANDLE, mutex);
    platform::closeHandle(mutex);
}

TEST(qelPlatformSyncMutex, NamesAreEscapedIntoOwnerOnlyFilesThatNeverCollide)
{
    std::string longName(300, 'q');
    std::vector<std::string> stems = {
        "a/b",          "a%2Fb",         "a%252Fb",          "a\\b", "..", "a b~", "a_b", longName + "1",
        longName + "2", longName + "/1", "\xC3\xA9t\xC3\xA9"};
    std::vector<Handle> handles;
    std::set<std::string> paths;
    std::string base = qeltest::uniqueName("n");
    mode_t previous = umask(0);
    for (size_t i = 0; i < stems.size(); ++i)
    {
        const std::string& stem = stems[i];
        std::string name = base + stem;
        SCOPED_TRACE(name);
        umask(i % 2 == 0 ? 0 : 0277); // owner-only, whatever the umask says
        Handle mutex = createMutex(name.c_str());
        ASSERT_NE(NULL_HANDLE, mutex);
        EXPECT_EQ(0u, lastError()); // a new object: no other name led to the same file
        handles.push_back(mutex);

        std::string path = mutexPath(name);
        std::string file = path.substr(std::string("/dev/shm/").size());
        EXPECT_EQ(std::string::npos, file.find('/'));
        EXPECT_LE(file.size(), 255u);
        paths.insert(path);
        struct stat info;
        ASSERT_EQ(0, lstat(path.c_str(), &info));
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(0600u, info.st_mode & 07777);
        EXPECT_EQ(geteuid(), info.st_uid);

        Handle again = openMutex(name.c_str());
        EXPECT_NE(NULL_HANDLE, again);
        platform::closeHandle(again);
    }
    umask(previous);
    EXPECT_EQ(stems.size(), paths.size());

    // The longest plain file name, and one byte more (hashed).
    size_t room = 255 - shm::fileName(shm::Kind::Mutex, base).size();
    for (size_t extra : {room, room + 1})
    {
        std::string name = base + std::string(extra, 'b');
        std::string file = shm::fileName(shm::Kind::Mutex, name);
        EXPECT_EQ(extra == room, file.size() == 255u && file.find('~') == std::string::npos);
        Handle mutex = createMutex(name.c_str());
        ASSERT_NE(NULL_HANDLE, mutex) << name.size();
        EXPECT_TRUE(fileExists(mutexPath(name)));
        handles.push_back(mutex);
        stems.push_back(name);
        paths.insert(mutexPath(name));
    }

    // Holding one does not hold another.
    ASSERT_EQ(WAIT_OBJECT_0, waitForMutex(handles[0], 0));
    for (size_t i = 1; i < handles.size(); ++i)
    {
        EXPECT_EQ(WAIT_OBJECT_0, tryFromOtherThread(handles[i])) << stems[i];
    }
    releaseMutex(handles[0]);
    for (Handle mutex : handles)
    {
        platform::closeHandle(mutex);
    }
    for (const std::string& path : paths)
    {
        EXPECT_FALSE(fileExists(path)) << path;
    }
}

TEST(qelPlatformSyncMutex, ForeignAndStaleFilesAreHandledSafely)
{
    qeltest::TempDir temp;

    // Live but not a mutex of ours: refused and left as it is.
    std::string bogusName = qeltest::uniqueName("qelSyncBogus");
    std::string bogusPath = mutexPath(bogusName);
    ASSERT_TRUE(qeltest::writeFileBytes(bogusPath, std::string(8192, 'x')));
    chmod(bogusPath.c_str(), 0600);
    {
        ForeignUser user(bogusPath);
        ASSERT_TRUE(user.locked());
        EXPECT_EQ(NULL_HANDLE, createMutex(bogusName.c_str()));
        EXPECT_EQ(static_cast<uint32>(EINVAL), lastError());
        EXPECT_EQ(NULL_HANDLE, openMutex(bogusName.c_str()));
        EXPECT_EQ(static_cast<uint32>(EINVAL), lastError());
        EXPECT_TRUE(holdsBytes(bogusPath, std::string(8192, 'x')));
    }
    // Nobody holds it any more: stale, so opening removes it.
    EXPECT_EQ(NULL_HANDLE, openMutex(bogusName.c_str()));
    EXPECT_EQ(static_cast<uint32>(ENOENT), lastError());
    EXPECT_FALSE(fileExists(bogusPath));

    // A stale file in the way of a creation is replaced by a working mutex.
    ASSERT_TRUE(qeltest::writeFileBytes(bogusPath, "left over"));
    Handle replaced = createMutex(bogusName.c_str());
    ASSERT_NE(NULL_HANDLE, replaced);
    EXPECT_EQ(0u, lastError());
    EXPECT_EQ(WAIT_OBJECT_0, tryFromOtherThread(replaced));
    platform::closeHandle(replaced);

    // Two long names share a hashed file name only if the hash collides: a stored name that differs
    // from the one asked for is refused. Made here by copying one object over the other's file.
    std::string stem = qeltest::uniqueName("qelSyncLong") + std::string(300, 'h');
    std::string nameOne = stem + "1";
    std::string nameTwo = stem + "2";
    Handle one = createMutex(nameOne.c_str());
    ASSERT_NE(NULL_HANDLE, one);
    ASSERT_TRUE(qeltest::writeFileBytes(mutexPath(nameTwo), readAll(mutexPath(nameOne))));
    chmod(mutexPath(nameTwo).c_str(), 0600);
    {
        ForeignUser user(mutexPath(nameTwo));
        ASSERT_TRUE(user.locked());
        EXPECT_EQ(NULL_HANDLE, createMutex(nameTwo.c_str()));
        EXPECT_EQ(static_cast<uint32>(EINVAL), lastError());
    }
    Handle two = createMutex(nameTwo.c_str()); // the copy is stale now and gets replaced
    ASSERT_NE(NULL_HANDLE, two);
    EXPECT_EQ(0u, lastError());
    platform::closeHandle(one);
    platform::closeHandle(two);

    // A symbolic link in place of the file is never followed.
    std::string linkName = qeltest::uniqueName("qelSyncLink");
    std::string target = temp.file("target");
    ASSERT_TRUE(qeltest::writeFileBytes(target, "keep"));
    ASSERT_EQ(0, symlink(target.c_str(), mutexPath(linkName).c_str()));
    EXPECT_EQ(NULL_HANDLE, createMutex(linkName.c_str()));
    EXPECT_EQ(static_cast<uint32>(ELOOP), lastError());
    EXPECT_EQ(NULL_HANDLE, openMutex(linkName.c_str()));
    EXPECT_TRUE(holdsBytes(target, "keep"));
    unlink(mutexPath(linkName).c_str());
}

TEST(qelPlatformSyncMutex, AFileOfAnotherUserIsNeverTakenForOurs)
{
    std::string name = qeltest::uniqueName("qelSyncPlanted");
    std::string planted = mutexPath(name);
    ASSERT_TRUE(qeltest::writeFileBytes(planted, "planted"));
    Unlinker remover(planted);
    // Any user but the one running the test; only a privileged runner may give the file away.
    const uid_t other = geteuid() == 65534 ? 65533 : 65534;
    if (chown(planted.c_str(), other, static_cast<gid_t>(-1)) != 0)
    {
        GTEST_SKIP() << "cannot give a file to uid " << other << " to plant it: " << std::strerror(errno);
    }
    ASSERT_EQ(0, chmod(planted.c_str(), 0666));
    Handle created = createMutex(name.c_str());
    Closer closeCreated(created);
    EXPECT_EQ(NULL_HANDLE, created) << describeFile(planted);
    EXPECT_EQ(static_cast<uint32>(EACCES), lastError());
    Handle opened = openMutex(name.c_str());
    Closer closeOpened(opened);
    EXPECT_EQ(NULL_HANDLE, opened) << describeFile(planted);
    EXPECT_EQ(static_cast<uint32>(EACCES), lastError());
    EXPECT_TRUE(holdsBytes(planted, "planted"));
}

TEST(qelPlatformSyncMutex, ClosingTheLastHandleWhileHoldingRemovesTheName)
{
    std::string name = qeltest::uniqueName("qelSyncHeldClose");
    Handle mutex = createMutex(name.c_str());
    ASSERT_NE(NULL_HANDLE, mutex);
    ASSERT_EQ(WAIT_OBJECT_0, waitForMutex(mutex, 0));
    platform::closeHandle(mutex);
    EXPECT_FALSE(fileExists(mutexPath(name)));
    EXPECT_EQ(NULL_HANDLE, openMutex(name.c_str()));

    // The name makes a new, free mutex; the old one stays held by this thread, unreachable.
    Handle fresh = createMutex(name.c_str());
    ASSERT_NE(NULL_HANDLE, fresh);
    EXPECT_EQ(0u, lastError());
    EXPECT_EQ(WAIT_OBJECT_0, tryFromOtherThread(fresh));
    // Taking another robust mutex links it next to the old one in this thread's robust list, which
    // writes into the old one's memory: it must still be there.
    EXPECT_EQ(WAIT_OBJECT_0, waitForMutex(fresh, 0));
    EXPECT_TRUE(releaseMutex(fresh));
    platform::closeHandle(fresh);

    Handle unnamed = createMutex(nullptr);
    ASSERT_EQ(WAIT_OBJECT_0, waitForMutex(unnamed, 0));
    platform::closeHandle(unnamed);
    EXPECT_EQ(WAIT_FAILED, waitForMutex(unnamed, 0));
}

TEST(qelPlatformSyncMutex, AForkedChildLeavesTheParentsObjectAlone)
{
    std::string name = qeltest::uniqueName("qelSyncFork");
    Handle mutex = createMutex(name.c_str());
    ASSERT_NE(NULL_HANDLE, mutex);
    Closer closer(mutex);

    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
    {
        int code = 0;
        Handle own = createMutex(name.c_str());
        if (own == NULL_HANDLE || platform::getLastError() != EEXIST)
        {
            code |= 1;
        }
        platform::closeHandle(own);
        platform::closeHandle(mutex); // what the child inherited, closed last (as exit would)
        _exit(code);
    }
    int status = -1;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (waitpid(pid, &status, WNOHANG) == 0)
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            FAIL() << "the forked child did not end";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
    EXPECT_TRUE(fileExists(mutexPath(name)));
    qeltest::ChildProcess other("syncHolder", {name});
    std::string line;
    ASSERT_TRUE(other.readLine(line, 60000));
    EXPECT_EQ("held " + std::to_string(EEXIST), line); // the very object, still live for others
}

// Child: creates (or opens) the named mutex, takes it and says so with the last error of the
// creation; then obeys "release" and "exit" from the parent.
QEL_TEST_CHILD_ROLE(syncHolder)
{
    if (args.empty())
    {
        return 2;
    }
    Handle mutex = createMutex(args[0].c_str());
    uint32 created = platform::getLastError();
    if (mutex == NULL_HANDLE || waitForMutex(mutex, INFINITE) != WAIT_OBJECT_0)
    {
        return 3;
    }
    qeltest::sendToParent("held " + std::to_string(created));
    std::string line;
    while (qeltest::receiveFromParent(line))
    {
        if (line == "release")
        {
            qeltest::sendToParent(releaseMutex(mutex) ? "released" : "failed");
        }
        else if (line == "exit")
        {
            platform::closeHandle(mutex);
            return 0;
        }
    }
    return 4;
}

TEST(qelPlatformSyncMutex, AnotherProcessHoldsThenReleases)
{
    std::string name = qeltest::uniqueName("qelSyncCross");
    Handle mutex = createMutex(name.c_str());
    ASSERT_NE(NULL_HANDLE, mutex);
    Closer closer(mutex);

    qeltest::ChildProcess child("syncHolder", {name});
    std::string line;
    ASSERT_TRUE(child.readLine(line, 60000));
    EXPECT_EQ("held " + std::to_string(EEXIST), line); // the child found our mutex

    EXPECT_EQ(WAIT_TIMEOUT, waitForMutex(mutex, 100));
    ASSERT_TRUE(child.writeLine("release"));
    ASSERT_TRUE(child.readLine(line, 60000));
    EXPECT_EQ("released", line);
    EXPECT_EQ(WAIT_OBJECT_0, waitForMutex(mutex, 5000));
    EXPECT_TRUE(releaseMutex(mutex));

    ASSERT_TRUE(child.writeLine("exit"));
    int code = -1;
    ASSERT_TRUE(child.wait(60000, &code));
    EXPECT_EQ(0, code);
    EXPECT_TRUE(fileExists(mutexPath(name))); // our handle keeps it
}

TEST(qelPlatformSyncMutex, AKilledHolderIsTakenOverAndAKilledLastUserLeavesNothing)
{
    std::string name = qeltest::uniqueName("qelSyncKilled");
    qeltest::ChildProcess child("syncHolder", {name});
    std::string line;
    ASSERT_TRUE(child.readLine(line, 60000));
    EXPECT_EQ("held 0", line); // the child created it

    Handle mutex = openMutex(name.c_str());
    ASSERT_NE(NULL_HANDLE, mutex);
    EXPECT_EQ(WAIT_TIMEOUT, waitForMutex(mutex, 0));
    child.kill(9);
    ASSERT_TRUE(child.wait(60000));

    EXPECT_EQ(WAIT_ABANDONED, waitForMutex(mutex, 5000));
    EXPECT_TRUE(releaseMutex(mutex));
    EXPECT_EQ(WAIT_OBJECT_0, waitForMutex(mutex, 0));
    EXPECT_TRUE(releaseMutex(mutex));
    platform::closeHandle(mutex);
    EXPECT_FALSE(fileExists(mutexPath(name)));

    // The only user dies: the name is gone for the next opener, and so is the file.
    std::string lonely = qeltest::uniqueName("qelSyncLonely");
    qeltest::ChildProcess creator("syncHolder", {lonely});
    ASSERT_TRUE(creator.readLine(line, 60000));
    Handle probe = openMutex(lonely.c_str());
    ASSERT_NE(NULL_HANDLE, probe);
    platform::closeHandle(probe); // not the last user: the file stays
    EXPECT_TRUE(fileExists(mutexPath(lonely)));
    creator.kill(9);
    ASSERT_TRUE(creator.wait(60000));
    EXPECT_TRUE(fileExists(mutexPath(lonely))); // nobody removed it yet
    EXPECT_EQ(NULL_HANDLE, openMutex(lonely.c_str()));
    EXPECT_EQ(static_cast<uint32>(ENOENT), lastError());
    EXPECT_FALSE(fileExists(mutexPath(lonely)));
}
