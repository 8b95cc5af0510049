#include "qelFile.h"
#include "qelFileInputStream.h"
#include "qelFileOutputStream.h"
#include "qelThread.h"

#include "qelTestChild.h"
#include "qelTestTempDir.h"
#include "qelTestThreadBodies.h"
#include "qelTestWorker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <random>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace QELLIB;
using namespace qeltest::threads;

namespace
{
const int kRounds = 10;
const int kThreadsPerRound = 10; // stopped side by side: each stop waits out the grace first

// What a body leaves behind for the role; outlives the body.
struct Lane
{
    std::string folder;
    std::atomic<uint32> cycles{0};
    std::atomic<uint32> failures{0};
    std::atomic<bool> unwound{false};
};

class UnwindMark
{
public:
    explicit UnwindMark(std::atomic<bool>& flag) : mFlag(flag) {}
    ~UnwindMark() { mFlag = true; }
    UnwindMark(const UnwindMark&) = delete;
    UnwindMark& operator=(const UnwindMark&) = delete;

private:
    std::atomic<bool>& mFlag;
};

// One pass of small-file work in which every file class is opened and closed, each way: by its
// destructor and by close(). False when a byte or a call went wrong.
bool workOn(const std::string& path)
{
    static const char kBytes[] = "ended by force\r\nat any point\r\n";
    const uint32 size = sizeof kBytes - 1;
    const uint8* bytes = reinterpret_cast<const uint8*>(kBytes);
    uint8 back[sizeof kBytes] = {};
    {
        qelFileOutputStream out(path.c_str());
        if (out.write(bytes, size) != size)
        {
            return false;
        }
    }
    {
        qelFileInputStream in(path.c_str());
        if (in.read(back, size) != size || std::memcmp(back, kBytes, size) != 0)
        {
            return false;
        }
    }
    {
        qelFileOutputStream out(path.c_str());
        const bool written = out.write(bytes, size) == size;
        out.close();
        qelFileInputStream in(path.c_str());
        const bool read = in.read(back, size) == size;
        in.close();
        if (!written || !read)
        {
            return false;
        }
    }
    qelFile file(path.c_str());
    if (!file.open(qelFile::WRITE) || file.write(bytes, size) != size)
    {
        return false;
    }
    file.close();
    std::memset(back, 0, sizeof back);
    return file.open(qelFile::READ) && file.read(back, size) == size && std::memcmp(back, kBytes, size) == 0;
}

// Works on files until ended by force: the stop flag is never read.
class FileWorker : public qelThread
{
public:
    explicit FileWorker(Lane& lane) : mLane(lane) {}
    ~FileWorker() override { stopThread(); }

    void run() override
    {
        Lane& lane = mLane;
        UnwindMark mark(lane.unwound); // the loop has no other way out
        for (uint32 turn = 0;; ++turn)
        {
            try
            {
                if (!workOn(lane.folder + "/f" + std::to_string(turn % 3)))
                {
                    ++lane.failures;
                }
            }
            catch (...)
            {
                if (pt::caughtForcedEnd())
                {
                    throw;
                }
                ++lane.failures;
            }
            ++lane.cycles;
        }
    }

private:
    Lane& mLane;
};

// The process's open descriptors, by name ("/tmp/x/f1", "anon_inode:[eventfd]"), the listing's own left out.
std::vector<std::string> openDescriptors()
{
    std::vector<std::string> names;
    DIR* listing = opendir("/proc/self/fd");
    if (listing == nullptr)
    {
        return names;
    }
    const std::string own = std::to_string(dirfd(listing));
    while (const dirent* entry = readdir(listing))
    {
        if (entry->d_name[0] == '.' || own == entry->d_name)
        {
            continue;
        }
        char target[PATH_MAX] = {};
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
        names.push_back(length > 0 ? std::string(target, static_cast<size_t>(length)) : link);
    }
    closedir(listing);
    return names;
}

std::string named(const std::vector<std::string>& before, const std::vector<std::string>& after)
{
    std::vector<std::string> left = after;
    for (const std::string& name : before)
    {
        for (size_t i = 0; i < left.size(); ++i)
        {
            if (left[i] == name)
            {
                left.erase(left.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        }
    }
    std::string text;
    for (const std::string& name : left)
    {
        text += " " + name;
    }
    return text;
}
} // namespace

// Child: kRounds rounds of kThreadsPerRound threads working on small files in their own folders
// under args[0], each ended by force by stopThread with a time-out of 0..20 ms asked 0..5 ms after
// the round's work began (drawn from the seed args[1]). A forced end acting inside a destructor
// would abort the child; after each round every descriptor of the ended threads must be closed.
QEL_TEST_CHILD_ROLE(forcedEndsDuringFileWork)
{
    if (args.size() != 2)
    {
        return 2;
    }
    std::mt19937 random(static_cast<std::mt19937::result_type>(std::stoul(args[1])));
    std::uniform_int_distribution<int> delays(0, 5);
    std::uniform_int_distribution<int> timeouts(0, 20);
    const std::vector<std::string> before = openDescriptors();
    int forced = 0;
    uint32 failures = 0;
    for (int round = 0; round < kRounds; ++round)
    {
        std::vector<std::unique_ptr<Lane>> lanes;
        std::vector<std::unique_ptr<FileWorker>> workers;
        for (int i = 0; i < kThreadsPerRound; ++i)
        {
            lanes.emplace_back(new Lane);
            lanes.back()->folder = args[0] + "/r" + std::to_string(round) + "t" + std::to_string(i);
            if (mkdir(lanes.back()->folder.c_str(), 0700) != 0)
            {
                return 3;
            }
            workers.emplace_back(new FileWorker(*lanes.back()));
            if (!workers.back()->startThread())
            {
                return 4;
            }
        }
        for (const std::unique_ptr<Lane>& lane : lanes)
        {
            if (!eventually([&] { return lane->cycles.load() > 0; }))
            {
                return 5;
            }
        }
        {
            std::vector<std::unique_ptr<qeltest::Worker>> stoppers;
            for (int i = 0; i < kThreadsPerRound; ++i)
            {
                const int delay = delays(random);
                const uint32 timeout = static_cast<uint32>(timeouts(random));
                FileWorker& worker = *workers[static_cast<size_t>(i)];
                stoppers.emplace_back(new qeltest::Worker([&worker, delay, timeout] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
                    worker.stopThread(timeout);
                }));
            }
            for (const std::unique_ptr<qeltest::Worker>& stopper : stoppers)
            {
                if (!stopper->doneWithin(4 * kBoundMs))
                {
                    return 6;
                }
            }
        }
        for (size_t i = 0; i < workers.size(); ++i)
        {
            if (workers[i]->isThreadStarted() || !lanes[i]->unwound.load())
            {
                return 7; // not ended, or ended without being unwound
            }
            failures += lanes[i]->failures.load();
            ++forced;
        }
        workers.clear();
        // Ended threads may still be letting go of descriptors of their own; a leaked one never goes.
        if (!eventually([&] { return openDescriptors().size() == before.size(); }))
        {
            qeltest::sendToParent("round " + std::to_string(round) + " left" + named(before, openDescriptors()));
            return 0;
        }
    }
    qeltest::sendToParent(std::to_string(forced) + " ended by force, " + std::to_string(failures) +
                          " failed cycles, no descriptor left");
    return 0;
}

TEST(ThreadForcedEnd, ThreadsEndedByForceDuringFileWorkNeitherAbortNorLeaveDescriptors)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a forced end acting in a read or write unwinds past the address sanitizer, which then "
                    "reports the redzones of the frames it skipped";
#endif
    qeltest::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string seed = std::to_string(std::random_device()());
    SCOPED_TRACE("seed " + seed);
    qeltest::ChildProcess child("forcedEndsDuringFileWork", {dir.path(), seed});
    ASSERT_TRUE(child.started());
    std::string line;
    EXPECT_TRUE(child.readLine(line, 12 * kBoundMs));
    int code = -1;
    EXPECT_TRUE(child.wait(kBoundMs, &code));
    EXPECT_EQ(0, code) << "134: a forced end unwound out of a destructor and aborted";
    EXPECT_EQ(std::to_string(kRounds * kThreadsPerRound) + " ended by force, 0 failed cycles, no descriptor left",
              line);
}
