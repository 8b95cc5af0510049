/*
 * Tests qelSharedMemory, a named region of shared memory guarded by a mutex of the same name,
 * within one thread, across threads through qeltest::Worker, and across processes through children
 * running the sharedMemoryUser role. The tests expect the first connect to a name to create
 * zeroed, page-rounded pages, later connects to join them at the first mapping's size, and the
 * last user's disconnect or end, even by a kill, to remove both system objects from disk. Peer
 * drives a child: building it starts the child, the first ask("") reads the child's connect
 * report, and each later command is answered by exactly one line. Waits use a 200 ms window to
 * judge that a call is blocked, and WAIT_MS to bound how long it may take to finish.
 */
#include "qelSharedMemory.h"

#include "qelMutex.h"
#include "qelPlatformShm.h"
#include "qelTestChild.h"
#include "qelTestTempDir.h"
#include "qelTestVirtualSlot.h"
#include "qelTestWorker.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>

using namespace QELLIB;
namespace shm = QELLIB::platform::shm;

// The build fails if qelSharedMemory ever becomes copy-constructible or copy-assignable, so one
// object alone stays tied to the handles it connected.
static_assert(!std::is_copy_constructible<qelSharedMemory>::value, "owns system handles");
static_assert(!std::is_copy_assignable<qelSharedMemory>::value, "owns system handles");

namespace
{
// Bounds every wait for a child or a worker: generous, as a child under the sanitizers on a loaded
// machine may take seconds to start or to end, yet a hung one still fails the test.
constexpr int WAIT_MS = 30000;

uint32 page()
{
    // The unit every expected size is counted in: a request of any size from 1 to one page maps
    // exactly this many bytes.
    return static_cast<uint32>(sysconf(_SC_PAGESIZE));
}

bool fileExists(const std::string& path)
{
    struct stat info;
    // lstat rather than stat, so a symbolic link left on disk counts as present even when its
    // target is gone.
    return lstat(path.c_str(), &info) == 0;
}

// Whether either system object of the name is on disk.
bool anyFileOf(const std::string& name)
{
    // The mutex file is looked up under "mutex" + name and the mapping under "memory" + name, the
    // same prefixes that qelMutex::exist is called with below.
    return fileExists(shm::filePath(shm::Kind::Mutex, "mutex" + name)) ||
           fileExists(shm::filePath(shm::Kind::Memory, "memory" + name));
}

bool allZero(const uint8* bytes, uint32 size)
{
    // An empty range (size 0) counts as all zero.
    for (uint32 i = 0; i < size; ++i)
    {
        if (bytes[i] != 0)
        {
            return false;
        }
    }
    return true;
}

void putText(qelSharedMemory& memory, const std::string& text)
{
    // Copies the terminating NUL too, so the object must be connected and text.size() + 1 must fit
    // in its buffer; every text here is short and every buffer is at least one page.
    std::memcpy(memory.getBuffer(), text.c_str(), text.size() + 1);
}

std::string getText(qelSharedMemory& memory)
{
    const char* bytes = reinterpret_cast<const char*>(memory.getBuffer());
    // strnlen caps the scan at 256 bytes, so a region with no NUL near its start gives at most 256
    // characters instead of reading on.
    return std::string(bytes, strnlen(bytes, 256));
}

void expectDisconnected(qelSharedMemory& memory)
{
    // All three accessors must report the empty state: not connected, null buffer, size 0.
    EXPECT_FALSE(memory.isConnected());
    EXPECT_EQ(nullptr, memory.getBuffer());
    EXPECT_EQ(0u, memory.getSize());
    // No mutex held: both return at once.
    memory.lock();
    memory.unlock();
}

// A child connected to the name it is given, driven line by line.
class Peer
{
public:
    // The name and the size, as decimal text, become args[0] and args[1] of the child role below.
    Peer(const std::string& name, uint32 size) : mChild("sharedMemoryUser", {name, std::to_string(size)}) {}

    // The child's answer to one command, "" on time-out.
    std::string ask(const std::string& command)
    {
        // An empty command sends nothing and only reads the next line; this is how the child's
        // first "connected <size>" report is collected. A failed write also gives "".
        if (!command.empty() && !mChild.writeLine(command))
        {
            return "";
        }
        std::string line;
        return mChild.readLine(line, WAIT_MS) ? line : "";
    }
    // Direct access for commands that send no answer ("exit", "die") and for wait and kill.
    qeltest::ChildProcess& process() { return mChild; }

private:
    qeltest::ChildProcess mChild;
};
} // namespace

// Child: connects with args[0] and args[1], says "connected <size>" (or "failed"), then obeys
// "write <text>", "read", "lock", "unlock", "exit" (disconnects) and "die" (ends without it).
QEL_TEST_CHILD_ROLE(sharedMemoryUser)
{
    // Exit codes keep the endings apart: 2 for wrong arguments, 1 for a failed connect, 3 when the
    // parent's input ends, 0 on "exit".
    if (args.size() != 2)
    {
        return 2;
    }
    qelSharedMemory memory(args[0].c_str(), static_cast<uint32>(std::stoul(args[1])));
    if (!memory.isConnected())
    {
        qeltest::sendToParent("failed");
        return 1;
    }
    // Reports the size actually mapped, which can differ from the one asked: rounded up to pages,
    // or the existing mapping's own size.
    qeltest::sendToParent("connected " + std::to_string(memory.getSize()));
    std::string line;
    while (qeltest::receiveFromParent(line))
    {
        // A prefix test: everything after "write " is stored with its NUL; a line shorter than six
        // characters never matches.
        if (line.compare(0, 6, "write ") == 0)
        {
            putText(memory, line.substr(6));
            qeltest::sendToParent("written");
        }
        else if (line == "read")
        {
            qeltest::sendToParent(getText(memory));
        }
        else if (line == "lock")
        {
            memory.lock();
            qeltest::sendToParent("locked");
        }
        else if (line == "unlock")
        {
            memory.unlock();
            qeltest::sendToParent("unlocked");
        }
        else if (line == "die")
        {
            // _Exit skips every destructor, so the memory object never disconnects; the tests then
            // check that the system still removes everything once the process is gone.
            std::_Exit(0);
        }
        else if (line == "exit")
        {
            // Returning runs the destructor of memory, which disconnects it.
            return 0;
        }
    }
    return 3;
}

// Pins the order of the virtual methods as the layout of the class's table of virtual functions;
// inserting or reordering one fails here.
TEST(qelSharedMemory, VirtualSlotsKeepTheirOrder)
{
    // Slots 0 and 1 are the destructor's.
    EXPECT_EQ(2, qeltest::slotOf(&qelSharedMemory::connect));
    EXPECT_EQ(3, qeltest::slotOf(&qelSharedMemory::disconnect));
    EXPECT_EQ(4, qeltest::slotOf(&qelSharedMemory::isConnected));
    EXPECT_EQ(5, qeltest::slotOf(&qelSharedMemory::getSize));
    EXPECT_EQ(6, qeltest::slotOf(&qelSharedMemory::getBuffer));
    EXPECT_EQ(7, qeltest::slotOf(&qelSharedMemory::lock));
    EXPECT_EQ(8, qeltest::slotOf(&qelSharedMemory::unlock));
}

TEST(qelSharedMemory, ANewNameGivesZeroedPagesThatEveryObjectShares)
{
    // A name unique to the run, so no object left by another test or run is joined.
    std::string name = qeltest::uniqueName("qelShmNew");
    EXPECT_FALSE(qelSharedMemory::exist(name.c_str()));
    {
        qelSharedMemory first(name.c_str(), 100);
        ASSERT_TRUE(first.isConnected());
        ASSERT_NE(nullptr, first.getBuffer());
        // 100 bytes asked maps exactly one page.
        ASSERT_EQ(page(), first.getSize());
        EXPECT_TRUE(allZero(first.getBuffer(), first.getSize()));
        EXPECT_TRUE(qelSharedMemory::exist(name.c_str()));
        EXPECT_TRUE(fileExists(shm::filePath(shm::Kind::Memory, "memory" + name)));
        EXPECT_TRUE(qelMutex::exist(("mutex" + name).c_str()));

        putText(first, "through the first");
        qelSharedMemory second(name.c_str(), 100);
        ASSERT_TRUE(second.isConnected());
        EXPECT_EQ("through the first", getText(second));
        putText(second, "back");
        EXPECT_EQ("back", getText(first));

        // The first object's disconnect succeeds while the second stays connected and keeps the
        // bytes.
        EXPECT_TRUE(first.disconnect());
        expectDisconnected(first);
        EXPECT_TRUE(qelSharedMemory::exist(name.c_str())); // the second still holds it
        EXPECT_EQ("back", getText(second));
    }
    // Both objects ended with the scope; the last one leaving removes the name and both files.
    EXPECT_FALSE(qelSharedMemory::exist(name.c_str()));
    EXPECT_FALSE(anyFileOf(name));
}

TEST(qelSharedMemory, SizeIsTheMappingRoundedUpToPages)
{
    struct Case
    {
        uint32 asked;
        uint32 pages;
    };
    // Each pair is bytes asked and pages expected; on a 4096-byte page, 10 * 4096 + 7 = 40967
    // bytes asked gives 11 pages, 45056 bytes.
    const Case cases[] = {{1, 1}, {page() - 1, 1}, {page(), 1}, {page() + 1, 2}, {10 * page() + 7, 11}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.asked);
        // A fresh name per case, so every case creates its own mapping instead of joining one.
        std::string name = qeltest::uniqueName("qelShmSize");
        qelSharedMemory memory(name.c_str(), c.asked);
        ASSERT_TRUE(memory.isConnected());
        EXPECT_EQ(c.pages * page(), memory.getSize());
        // The whole region is mapped and zero, also past the size asked.
        EXPECT_TRUE(allZero(memory.getBuffer(), memory.getSize()));
    }
}

TEST(qelSharedMemory, AnExistingMappingKeepsItsOwnSize)
{
    std::string name = qeltest::uniqueName("qelShmExisting");
    qelSharedMemory first(name.c_str(), 100);
    ASSERT_TRUE(first.isConnected());
    putText(first, "kept");

    qelSharedMemory larger(name.c_str(), 3 * page());
    ASSERT_TRUE(larger.isConnected());
    // The first mapping's one page wins over the three pages asked.
    EXPECT_EQ(page(), larger.getSize());
    EXPECT_EQ("kept", getText(larger)); // not filled again

    // A size of 0 is accepted when the name already has a mapping (unlike for a new name, as
    // tested below).
    qelSharedMemory sizeless(name.c_str(), 0);
    ASSERT_TRUE(sizeless.isConnected());
    EXPECT_EQ(page(), sizeless.getSize());
    EXPECT_EQ("kept", getText(sizeless));
}

TEST(qelSharedMemory, ConnectAndDisconnectWhenAlreadyThere)
{
    std::string name = qeltest::uniqueName("qelShmTwice");
    std::string other = qeltest::uniqueName("qelShmOther");
    qelSharedMemory memory;
    expectDisconnected(memory);
    // Disconnecting an object that was never connected still returns true.
    EXPECT_TRUE(memory.disconnect());

    ASSERT_TRUE(memory.connect(name.c_str(), 100));
    uint8* buffer = memory.getBuffer();
    putText(memory, "first");
    // A connect on a connected object returns true yet keeps the current mapping: the new name is
    // not created and the new size is ignored.
    EXPECT_TRUE(memory.connect(other.c_str(), 5 * page()));
    EXPECT_EQ(buffer, memory.getBuffer());
    EXPECT_EQ(page(), memory.getSize());
    EXPECT_EQ("first", getText(memory));
    EXPECT_FALSE(qelSharedMemory::exist(other.c_str()));
    // Even a null name is accepted this way while connected.
    EXPECT_TRUE(memory.connect(nullptr, 0));
    EXPECT_EQ(buffer, memory.getBuffer());

    EXPECT_TRUE(memory.disconnect());
    expectDisconnected(memory);
    // Disconnecting twice is also true.
    EXPECT_TRUE(memory.disconnect());
    EXPECT_FALSE(anyFileOf(name));

    // The last user left, so the name starts again from zero bytes.
    ASSERT_TRUE(memory.connect(name.c_str(), 100));
    EXPECT_TRUE(allZero(memory.getBuffer(), memory.getSize()));
}

TEST(qelSharedMemory, AFailedConnectLeavesNothingBehind)
{
    // "mutex" + 32762 bytes is the longest name the system takes; "memory" + the same is one more.
    std::string mutexFitsOnly = qeltest::uniqueName("qelShmEdge");
    // Padded to the length named above, so the mutex is created and the mapping then fails; the
    // case checks that the mutex is removed again.
    mutexFitsOnly.resize(32762, 'm');
    struct Case
    {
        const char* what;
        bool null;
        std::string name;
        uint32 size;
    };
    // Each case must fail for both connect and the constructor, leaving nothing on disk; size 0
    // fails because no mapping of that name exists yet.
    const Case cases[] = {
        {"null name", true, "", 100},
        {"name too long for the system", false, std::string(40000, 'n'), 100},
        {"only the mutex name fits", false, mutexFitsOnly, 100},
        {"new mapping of size 0", false, qeltest::uniqueName("qelShmZero"), 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const char* name = c.null ? nullptr : c.name.c_str();
        qelSharedMemory memory;
        EXPECT_FALSE(memory.connect(name, c.size));
        expectDisconnected(memory);
        qelSharedMemory built(name, c.size);
        expectDisconnected(built);
        // exist is also expected to answer false for a null name.
        EXPECT_FALSE(qelSharedMemory::exist(name));
        if (!c.null)
        {
            EXPECT_FALSE(qelMutex::exist(("mutex" + c.name).c_str()));
            EXPECT_FALSE(anyFileOf(c.name));
        }
    }
}

TEST(qelSharedMemory, ConnectTakesTheMutexBeforeTheMappingExists)
{
    std::string name = qeltest::uniqueName("qelShmOrder");
    // The test holds the mapping's mutex itself, so connect must wait on it before creating
    // anything.
    qelMutex held(("mutex" + name).c_str());
    held.reserve();
    qelSharedMemory memory;
    bool connected = false;
    {
        qeltest::Worker connecting([&] { connected = memory.connect(name.c_str(), 100); });
        bool blocked = !connecting.doneWithin(200);
        // Observed while the mutex is still held, and checked only after its release, so the
        // worker is unblocked before any expectation can fail.
        bool existedMeanwhile = qelSharedMemory::exist(name.c_str());
        bool fileMeanwhile = fileExists(shm::filePath(shm::Kind::Memory, "memory" + name));
        held.release();
        EXPECT_TRUE(blocked);
        EXPECT_FALSE(existedMeanwhile);
        EXPECT_FALSE(fileMeanwhile);
        EXPECT_TRUE(connecting.doneWithin(WAIT_MS));
    }
    EXPECT_TRUE(connected);
    EXPECT_TRUE(qelSharedMemory::exist(name.c_str()));
}

TEST(qelSharedMemory, LockGuardsEveryObjectOfTheNameAndIsReentrant)
{
    std::string name = qeltest::uniqueName("qelShmLock");
    // Two objects of one name share the same system mutex.
    qelSharedMemory mine(name.c_str(), 100);
    qelSharedMemory theirs(name.c_str(), 100);
    ASSERT_TRUE(mine.isConnected() && theirs.isConnected());

    mine.lock();
    {
        qeltest::Worker other([&] {
            theirs.lock();
            theirs.unlock();
        });
        bool blocked = !other.doneWithin(200);
        // Calls that lock again pass for the holding thread.
        bool connected = mine.isConnected();
        uint32 size = mine.getSize();
        mine.unlock();
        EXPECT_TRUE(blocked);
        EXPECT_TRUE(connected);
        EXPECT_EQ(page(), size);
        EXPECT_TRUE(other.doneWithin(WAIT_MS));
    }

    // disconnect inside lock(): the mutex goes with the object and its hold with it.
    {
        // The worker holds lock() while it disconnects; the following unlock on the now
        // disconnected object returns at once.
        qeltest::Worker holder([&] {
            mine.lock();
            mine.disconnect();
            mine.unlock();
        });
        EXPECT_TRUE(holder.doneWithin(WAIT_MS));
    }
    expectDisconnected(mine);
    // theirs can lock again, so the disconnect gave up the hold it had.
    qeltest::Worker other([&] {
        theirs.lock();
        theirs.unlock();
    });
    EXPECT_TRUE(other.doneWithin(WAIT_MS));
}

TEST(qelSharedMemory, AnotherProcessSharesTheBytes)
{
    std::string name = qeltest::uniqueName("qelShmCross");
    qelSharedMemory memory(name.c_str(), 100);
    ASSERT_TRUE(memory.isConnected());
    putText(memory, "from the parent");

    Peer peer(name, 3 * page()); // the existing mapping's size wins
    // The child asked for three pages but reports one, the parent's mapping.
    ASSERT_EQ("connected " + std::to_string(page()), peer.ask(""));
    EXPECT_EQ("from the parent", peer.ask("read"));
    ASSERT_EQ("written", peer.ask("write from the child"));
    EXPECT_EQ("from the child", getText(memory));

    // "exit" sends no answer, so it is written directly rather than through ask.
    ASSERT_TRUE(peer.process().writeLine("exit"));
    int code = -1;
    ASSERT_TRUE(peer.process().wait(WAIT_MS, &code));
    EXPECT_EQ(0, code);
    // The parent's object still holds the name after the child has disconnected.
    EXPECT_TRUE(qelSharedMemory::exist(name.c_str()));
    EXPECT_EQ("from the child", getText(memory));
}

TEST(qelSharedMemory, AChildThatEndsWithoutDisconnectingLeavesNothingBehind)
{
    std::string name = qeltest::uniqueName("qelShmLeft");
    {
        Peer peer(name, 100);
        ASSERT_EQ("connected " + std::to_string(page()), peer.ask(""));
        ASSERT_EQ("written", peer.ask("write left behind"));
        EXPECT_TRUE(qelSharedMemory::exist(name.c_str()));
        ASSERT_TRUE(peer.process().writeLine("die"));
        // The child ended through _Exit, without disconnecting.
        ASSERT_TRUE(peer.process().wait(WAIT_MS));
    }
    EXPECT_FALSE(qelSharedMemory::exist(name.c_str()));
    EXPECT_FALSE(qelMutex::exist(("mutex" + name).c_str()));
    EXPECT_FALSE(anyFileOf(name));

    // A new connect finds no trace of the text the child wrote: it starts again from zero bytes.
    qelSharedMemory memory(name.c_str(), 100);
    ASSERT_TRUE(memory.isConnected());
    EXPECT_TRUE(allZero(memory.getBuffer(), memory.getSize()));
}

TEST(qelSharedMemory, TheBytesOutliveAKilledChildWhileOthersHoldThem)
{
    std::string name = qeltest::uniqueName("qelShmKilled");
    qelSharedMemory memory(name.c_str(), 100);
    ASSERT_TRUE(memory.isConnected());
    {
        Peer peer(name, 100);
        ASSERT_EQ("connected " + std::to_string(page()), peer.ask(""));
        ASSERT_EQ("written", peer.ask("write still here"));
        // Signal 9 (SIGKILL) ends the child at once, with no code of its own run.
        peer.process().kill(9);
        ASSERT_TRUE(peer.process().wait(WAIT_MS));
    }
    EXPECT_TRUE(qelSharedMemory::exist(name.c_str()));
    EXPECT_EQ("still here", getText(memory));
    // The parent is now the last user, so its disconnect removes the name and the files.
    EXPECT_TRUE(memory.disconnect());
    EXPECT_FALSE(qelSharedMemory::exist(name.c_str()));
    EXPECT_FALSE(anyFileOf(name));
}

TEST(qelSharedMemory, AHolderThatDiesIsTakenOver)
{
    std::string name = qeltest::uniqueName("qelShmHolder");
    qelSharedMemory memory(name.c_str(), 100);
    ASSERT_TRUE(memory.isConnected());
    Peer peer(name, 100);
    ASSERT_EQ("connected " + std::to_string(page()), peer.ask(""));
    // The child now holds the shared mutex.
    ASSERT_EQ("locked", peer.ask("lock"));

    uint32 size = 0;
    {
        // getSize takes the mutex, so it waits for the other process.
        qeltest::Worker asking([&] { size = memory.getSize(); });
        bool blocked = !asking.doneWithin(200);
        // The holder is killed while the worker waits on the mutex.
        peer.process().kill(9);
        EXPECT_TRUE(blocked);
        // The worker finishes, so the mutex of a dead holder is taken over instead of staying
        // held.
        EXPECT_TRUE(asking.doneWithin(WAIT_MS));
    }
    EXPECT_EQ(page(), size);
    // The mutex is still usable for lock and unlock after the takeover.
    qeltest::Worker again([&] {
        memory.lock();
        memory.unlock();
    });
    EXPECT_TRUE(again.doneWithin(WAIT_MS));
}
