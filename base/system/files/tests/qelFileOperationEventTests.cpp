// deleteFile, deleteFolder, copyFile and copyFolder: results, effects on disk and the whole
// sequence of events each one publishes.

#include "qelFileAttributes.h"
#include "qelFileOperationTests.h"
#include "qelFiles.h"
#include "qelPlatformTime.h"
#include "qelTestChild.h"

#include <gtest/gtest.h>

#include <csignal>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

using namespace QELLIB;
using namespace qeltest;

namespace
{
std::string pattern(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
    {
        bytes[i] = static_cast<char>('a' + i % 23);
    }
    return bytes;
}

// ---------------------------------------------------------------------------------------------
// deleteFile

class DeleteFileTest : public FileOperationFixture
{
};

struct DeleteCase
{
    const char* name;
    int size; // -1: missing, -2: a folder
    bool readOnly;
    bool wipe;
    bool result;
    bool stays;
    std::vector<double> progress; // of the delete events; the cancel event follows the first
};

TEST_F(DeleteFileTest, ResultsEffectsAndEventSequences)
{
    const DeleteCase cases[] = {
        {"missing", -1, false, false, true, false, {0.0, 1.0}},
        {"missing wiped", -1, false, true, true, false, {0.0, 1.0}},
        {"plain", 10, false, false, true, false, {0.0, 1.0}},
        // The attributes are cleared and the removal tried again.
        {"read-only", 10, true, false, true, false, {0.0, 1.0}},
        // A wipe cannot open it for writing: it stays.
        {"read-only wiped", 10, true, true, false, true, {0.0, 1.0}},
        {"wiped 25,000 bytes", 25000, false, true, true, false, {0.0, 0.4096, 0.8192, 1.0}},
        {"wiped in whole blocks", 20480, false, true, true, false, {0.0, 0.5, 1.0}},
        {"wiped empty", 0, false, true, true, false, {0.0, 1.0}},
        // Still there, so not deleted, although it cannot be read as a file.
        {"a folder", -2, false, false, false, true, {0.0, 1.0}},
        {"a folder wiped", -2, false, true, false, true, {0.0, 1.0}},
    };
    for (const DeleteCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string name = std::string("f") + std::to_string(&c - cases);
        const std::string content = c.size >= 0 ? pattern(static_cast<size_t>(c.size)) : "";
        if (c.size >= 0)
        {
            ASSERT_TRUE(write(name, content));
        }
        if (c.size == -2)
        {
            ASSERT_TRUE(makeFolder(name));
        }
        if (c.readOnly)
        {
            ASSERT_TRUE(qelFiles::setFileAttributes(lib(name).c_str(), qelFileAttributes(qelFileAttributes::ReadOnly)));
        }
        events().clear();

        EXPECT_EQ(c.result, qelFiles::deleteFile(lib(name).c_str(), c.wipe));

        Recording expected{fileDelete(lib(name), c.progress[0]), cancelEvent()};
        for (size_t i = 1; i < c.progress.size(); ++i)
        {
            expected.push_back(fileDelete(lib(name), c.progress[i]));
        }
        EXPECT_EQ(expected, events());
        EXPECT_EQ(c.stays, exists(name));
        if (c.stays && c.size >= 0)
        {
            EXPECT_EQ(content, read(name));
        }
    }
}

TEST_F(DeleteFileTest, OneArgumentFormDoesNotWipe)
{
    ASSERT_TRUE(write("a", "abc"));
    ASSERT_EQ(0, link(native("a").c_str(), native("other-name").c_str()));
    EXPECT_TRUE(qelFiles::deleteFile(lib("a").c_str()));
    EXPECT_FALSE(exists("a"));
    EXPECT_EQ("abc", read("other-name"));
}

TEST_F(DeleteFileTest, WipeOverwritesTheWholeFileWithSpaces)
{
    // A second name of the same file shows what the wipe left in it.
    ASSERT_TRUE(write("a", pattern(25000)));
    ASSERT_EQ(0, link(native("a").c_str(), native("other-name").c_str()));
    EXPECT_TRUE(qelFiles::deleteFile(lib("a").c_str(), true));
    EXPECT_FALSE(exists("a"));
    EXPECT_EQ(std::string(25000, ' '), read("other-name"));
}

TEST_F(DeleteFileTest, CancelAtTheFirstCancelEventTouchesNothing)
{
    for (bool wipe : {false, true})
    {
        SCOPED_TRACE(wipe ? "wipe" : "no wipe");
        ASSERT_TRUE(write("a", pattern(25000)));
        events().clear();
        cancelAt(1);
        EXPECT_FALSE(qelFiles::deleteFile(lib("a").c_str(), wipe));
        EXPECT_EQ((Recording{fileDelete(lib("a"), 0.0), cancelEvent()}), events());
        EXPECT_EQ(pattern(25000), read("a"));
    }
}

// The cancel event is asked again once a second of wiping has passed; each block here moves the
// tick count on by two seconds, and the answer at the second asking stops the wipe.
TEST_F(DeleteFileTest, WipeCancelledHalfWayLeavesTheOverwrittenStart)
{
    const uint32 offset = platform::time::getTickCountOffset();
    ASSERT_TRUE(write("a", pattern(25000)));
    int cancels = 0;
    mRecorder.action = [&](qelEvent* event) {
        if (event->getType() == qelEventTypes::FileDelete)
        {
            platform::time::setTickCountOffset(platform::time::getTickCountOffset() + 2000);
        }
        if (isCancelEvent(event) && ++cancels == 2)
        {
            static_cast<qelCancelActionEvent*>(event)->cancelAction();
        }
    };
    const bool result = qelFiles::deleteFile(lib("a").c_str(), true);
    platform::time::setTickCountOffset(offset);

    EXPECT_FALSE(result);
    EXPECT_EQ((Recording{fileDelete(lib("a"), 0.0), cancelEvent(), fileDelete(lib("a"), 0.4096), cancelEvent()}),
              events());
    EXPECT_EQ(std::string(10240, ' ') + pattern(25000).substr(10240), read("a"));
}

TEST_F(DeleteFileTest, WipeOfAFileHeldWithoutWriteSharingFails)
{
    ASSERT_TRUE(write("a", "abc"));
    HeldFile holder(lib("a"), platform::fs::GENERIC_READ, platform::fs::FILE_SHARE_READ);
    ASSERT_TRUE(holder.held());
    EXPECT_FALSE(qelFiles::deleteFile(lib("a").c_str(), true));
    EXPECT_EQ("abc", read("a"));
    EXPECT_EQ((Recording{fileDelete(lib("a"), 0.0), cancelEvent(), fileDelete(lib("a"), 1.0)}), events());
}

// A block that cannot be written keeps the file and ends without the 1.0 event. The child process
// limits its file size to one block, so the second block's write fails.
QEL_TEST_CHILD_ROLE(wipeBeyondFileSizeLimit)
{
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit;
    limit.rlim_cur = 10240;
    limit.rlim_max = 10240;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
    {
        return 2;
    }
    RecordingNotifier recorder;
    qelEventPublisher::getInstance().registerNotifier(&recorder);
    const bool result = qelFiles::deleteFile(args.at(0).c_str(), true);
    qelEventPublisher::getInstance().unregisterNotifier(&recorder);
    std::string line = result ? "true" : "false";
    for (const Recorded& r : recorder.events)
    {
        line += " " + std::to_string(r.type) + ":" + std::to_string(r.progress);
    }
    sendToParent(line);
    return 0;
}

TEST_F(DeleteFileTest, WipeThatCannotWriteABlockKeepsTheFile)
{
    ASSERT_TRUE(write("a", pattern(25000)));
    ChildProcess child("wipeBeyondFileSizeLimit", {lib("a")});
    ASSERT_TRUE(child.started());
    std::string line;
    ASSERT_TRUE(child.readLine(line, 60000));
    int code = -1;
    ASSERT_TRUE(child.wait(60000, &code));
    EXPECT_EQ(0, code);
    EXPECT_EQ("false 2:0.000000 5:0.000000 2:0.409600", line);
    EXPECT_EQ(std::string(10240, ' ') + pattern(25000).substr(10240), read("a"));
}

// A notifier's exception reaches the caller, and the file is closed on the way.
TEST_F(DeleteFileTest, ExceptionOfANotifierPassesAndTheFileIsClosed)
{
    ASSERT_TRUE(write("a", pattern(25000)));
    mRecorder.action = [](qelEvent* event) {
        if (event->getType() == qelEventTypes::FileDelete &&
            static_cast<qelFileDeleteEvent*>(event)->getProgress() > 0.0)
        {
            throw std::runtime_error("stop");
        }
    };
    EXPECT_THROW(qelFiles::deleteFile(lib("a").c_str(), true), std::runtime_error);
    mRecorder.action = nullptr;
    EXPECT_TRUE(openedByNobody(lib("a")));
    EXPECT_EQ((Recording{fileDelete(lib("a"), 0.0), cancelEvent(), fileDelete(lib("a"), 0.4096)}), events());
}

// ---------------------------------------------------------------------------------------------
// copyFile

class CopyFileTest : public FileOperationFixture
{
};

TEST_F(CopyFileTest, ProgressInBlocks)
{
    const struct
    {
        size_t size;
        std::vector<double> progress;
    } cases[] = {
        {25000, {0.0, 0.4096, 0.8192, 1.0}},
        {20480, {0.0, 0.5, 1.0}},
        {10, {0.0, 1.0}},
        {0, {0.0, 1.0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.size);
        ASSERT_TRUE(write("source", pattern(c.size)));
        // An existing target is replaced whole.
        ASSERT_TRUE(write("target", pattern(30000)));
        events().clear();
        EXPECT_TRUE(qelFiles::copyFile(lib("source").c_str(), lib("target").c_str()));
        Recording expected;
        for (double p : c.progress)
        {
            expected.push_back(fileCopy(lib("source"), lib("target"), p));
        }
        EXPECT_EQ(expected, events());
        EXPECT_EQ(pattern(c.size), read("target"));
    }
}

TEST_F(CopyFileTest, FailuresBeforeTheCopyPublishNothing)
{
    ASSERT_TRUE(write("source", "abc"));
    ASSERT_TRUE(makeFolder("folder"));
    ASSERT_TRUE(write("held", "held"));
    HeldFile holder(lib("held"), platform::fs::GENERIC_READ, 0);
    ASSERT_TRUE(holder.held());
    const struct
    {
        const char* name;
        std::string source;
        std::string target;
    } cases[] = {
        {"missing source", lib("none"), lib("t1")},
        {"target in a missing folder", lib("source"), lib("none\\t2")},
        {"target is a folder", lib("source"), lib("folder")},
        {"source cannot be read", lib("held"), lib("t3")},
        {"source is a folder", lib("folder"), lib("t4")},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        events().clear();
        EXPECT_FALSE(qelFiles::copyFile(c.source.c_str(), c.target.c_str()));
        EXPECT_EQ(Recording{}, events());
    }
    EXPECT_FALSE(exists("t1"));
    EXPECT_FALSE(exists("t3"));
    EXPECT_FALSE(exists("t4"));
    EXPECT_TRUE(isFolder("folder"));
}

// Opening the target empties it: a target that is the source's own file under another name is
// refused before that.
TEST_F(CopyFileTest, TargetThatIsTheSourceItselfIsRefused)
{
    ASSERT_TRUE(makeFolder("d"));
    ASSERT_TRUE(write("d/a.txt", "keep me"));
    ASSERT_EQ(0, link(native("d/a.txt").c_str(), native("hard").c_str()));
    ASSERT_EQ(0, symlink(native("d/a.txt").c_str(), native("soft").c_str()));
    const std::string source = lib("d\\a.txt");
    const std::string targets[] = {
        source,      lib("d\\.\\a.txt"), lib("d\\\\a.txt"), lib("d\\..\\d\\a.txt"), native("d/a.txt"),
        lib("hard"), lib("soft"),
    };
    for (const std::string& target : targets)
    {
        SCOPED_TRACE(target);
        events().clear();
        EXPECT_FALSE(qelFiles::copyFile(source.c_str(), target.c_str()));
        EXPECT_EQ(Recording{}, events());
        EXPECT_EQ("keep me", read("d/a.txt"));
    }
    // The same the other way round: the link as the source.
    EXPECT_FALSE(qelFiles::copyFile(lib("soft").c_str(), source.c_str()));
    EXPECT_EQ("keep me", read("d/a.txt"));
}

TEST_F(CopyFileTest, WriteFailureEndsWithoutTheFinalEvent)
{
    ASSERT_TRUE(write("source", pattern(25000)));
    const std::string full = platform::fs::toLibraryPath("/dev/full");
    EXPECT_FALSE(qelFiles::copyFile(lib("source").c_str(), full.c_str()));
    EXPECT_EQ((Recording{fileCopy(lib("source"), full, 0.0)}), events());
    EXPECT_TRUE(openedByNobody(lib("source")));
}

TEST_F(CopyFileTest, ReadFailureEndsWithoutTheFinalEvent)
{
    // Reading the process's memory at offset 0 fails at once (nothing is mapped there).
    const std::string memory = platform::fs::toLibraryPath("/proc/self/mem");
    EXPECT_FALSE(qelFiles::copyFile(memory.c_str(), lib("target").c_str()));
    EXPECT_EQ((Recording{fileCopy(memory, lib("target"), 0.0)}), events());
    EXPECT_FALSE(exists("target")); // made by the copy, so taken back
}

TEST_F(CopyFileTest, ExceptionOfANotifierPassesAndBothFilesAreClosed)
{
    ASSERT_TRUE(write("source", pattern(25000)));
    for (double at : {0.0, 0.4096})
    {
        SCOPED_TRACE(at);
        events().clear();
        mRecorder.action = [at](qelEvent* event) {
            if (event->getType() == qelEventTypes::FileCopy &&
                static_cast<qelFileCopyEvent*>(event)->getProgress() == at)
            {
                throw std::runtime_error("stop");
            }
        };
        EXPECT_THROW(qelFiles::copyFile(lib("source").c_str(), lib("target").c_str()), std::runtime_error);
        EXPECT_EQ(fileCopy(lib("source"), lib("target"), at), events().back());
        EXPECT_TRUE(openedByNobody(lib("source")));
        EXPECT_TRUE(openedByNobody(lib("target")));
    }
    mRecorder.action = nullptr;
}

namespace
{
// The events of a whole copy of size bytes: one per step of 10,240 bytes below the end, then 1.0.
Recording copyEvents(const std::string& source, const std::string& target, size_t size)
{
    Recording expected{fileCopy(source, target, 0.0)};
    for (size_t done = 10240; done < size; done += 10240)
    {
        expected.push_back(fileCopy(source, target, static_cast<double>(done) / static_cast<double>(size)));
    }
    expected.push_back(fileCopy(source, target, 1.0));
    return expected;
}

// Files that the kernel moves in more than one call.
constexpr size_t LARGE_COPY = 16400005;
} // namespace

TEST_F(CopyFileTest, LargeFilesStillReportEveryStep)
{
    for (size_t size : {LARGE_COPY, size_t(10240) * 1600})
    {
        SCOPED_TRACE(size);
        const std::string bytes = pattern(size);
        ASSERT_TRUE(write("source", bytes));
        ASSERT_TRUE(write("target", pattern(30000)));
        events().clear();
        EXPECT_TRUE(qelFiles::copyFile(lib("source").c_str(), lib("target").c_str()));
        EXPECT_EQ(copyEvents(lib("source"), lib("target"), size), events());
        EXPECT_TRUE(read("target") == bytes);
    }
}

// A notifier that throws at a step leaves the target as long as the steps up to that one made it,
// however much the kernel had moved already.
TEST_F(CopyFileTest, NotifierThatThrowsLeavesTheStepsUpToItsOwn)
{
    const struct
    {
        size_t size;
        size_t step; // the event that throws: 0 is the first, before any byte
    } cases[] = {
        {25000, 0}, {25000, 1}, {25000, 2}, {LARGE_COPY, 1}, {LARGE_COPY, 799}, {LARGE_COPY, 800}, {LARGE_COPY, 1601},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.size << " bytes, step " << c.step);
        const std::string bytes = pattern(c.size);
        ASSERT_TRUE(write("source", bytes));
        ASSERT_TRUE(write("target", "old"));
        events().clear();
        size_t seen = 0;
        mRecorder.action = [&seen, &c](qelEvent* event) {
            if (event->getType() == qelEventTypes::FileCopy && seen++ == c.step)
            {
                throw std::runtime_error("stop");
            }
        };
        EXPECT_THROW(qelFiles::copyFile(lib("source").c_str(), lib("target").c_str()), std::runtime_error);
        mRecorder.action = nullptr;
        Recording expected = copyEvents(lib("source"), lib("target"), c.size);
        expected.resize(c.step + 1);
        EXPECT_EQ(expected, events());
        EXPECT_TRUE(read("target") == bytes.substr(0, c.step * 10240));
        EXPECT_TRUE(openedByNobody(lib("source")));
        EXPECT_TRUE(openedByNobody(lib("target")));
    }
}

// Where the kernel cannot copy, or the target is no regular file, the bytes go through memory with
// the same steps.
TEST_F(CopyFileTest, SpecialFilesAndOtherFileSystemsCopyThroughMemory)
{
    {
        SCOPED_TRACE("a process file of no size");
        const std::string source = platform::fs::toLibraryPath("/proc/self/cmdline");
        std::string bytes;
        ASSERT_TRUE(readFileBytes("/proc/self/cmdline", bytes));
        EXPECT_TRUE(qelFiles::copyFile(source.c_str(), lib("cmdline").c_str()));
        EXPECT_EQ((Recording{fileCopy(source, lib("cmdline"), 0.0), fileCopy(source, lib("cmdline"), 1.0)}), events());
        EXPECT_EQ(bytes, read("cmdline"));
    }
    {
        SCOPED_TRACE("into a device");
        ASSERT_TRUE(write("source", pattern(25000)));
        events().clear();
        const std::string null = platform::fs::toLibraryPath("/dev/null");
        EXPECT_TRUE(qelFiles::copyFile(lib("source").c_str(), null.c_str()));
        EXPECT_EQ(copyEvents(lib("source"), null, 25000), events());
    }
    struct stat info;
    if (::stat("/dev/shm", &info) == 0 && S_ISDIR(info.st_mode) && ::access("/dev/shm", W_OK) == 0)
    {
        SCOPED_TRACE("from another file system");
        TempDir shm("/dev/shm");
        const std::string bytes = pattern(LARGE_COPY);
        ASSERT_TRUE(writeFileBytes(shm.file("source"), bytes));
        const std::string source = platform::fs::toLibraryPath(shm.file("source"));
        events().clear();
        EXPECT_TRUE(qelFiles::copyFile(source.c_str(), lib("fromShm").c_str()));
        EXPECT_EQ(copyEvents(source, lib("fromShm"), LARGE_COPY), events());
        EXPECT_TRUE(read("fromShm") == bytes);
    }
}

// ---------------------------------------------------------------------------------------------
// copyFolder

class CopyFolderTest : public FileOperationFixture
{
};

TEST_F(CopyFolderTest, CopiesTheFolderWithItsNameIntoTheTarget)
{
    ASSERT_TRUE(makeFolder("src"));
    ASSERT_TRUE(makeFolder("src/sub"));
    ASSERT_TRUE(write("src/a.txt", "A"));
    ASSERT_TRUE(write("src/sub/b.txt", "BB"));
    ASSERT_TRUE(makeFolder("dst"));
    const std::string s = lib("src");
    const std::string d = lib("dst");

    EXPECT_TRUE(qelFiles::copyFolder(s.c_str(), d.c_str()));

    // The rest of an entry keeps its leading separator, so destinations hold a doubled one.
    const std::string root = d + "\\src\\";
    EXPECT_EQ((Recording{
                  folderCopy(s, d, 0.0),
                  fileCopy(s + "\\a.txt", root + "\\a.txt", 0.0),
                  fileCopy(s + "\\a.txt", root + "\\a.txt", 1.0),
                  folderCopy(s, d, 1.0 / 3),
                  folderCopy(s + "\\sub", root + "\\sub", 0.0),
                  folderCopy(s + "\\sub", root + "\\sub", 1.0),
                  folderCopy(s, d, 2.0 / 3),
                  fileCopy(s + "\\sub\\b.txt", root + "\\sub\\b.txt", 0.0),
                  fileCopy(s + "\\sub\\b.txt", root + "\\sub\\b.txt", 1.0),
                  folderCopy(s, d, 1.0),
              }),
              events());
    EXPECT_EQ("A", read("dst/src/a.txt"));
    EXPECT_EQ("BB", read("dst/src/sub/b.txt"));
    EXPECT_EQ("A", read("src/a.txt"));
}

TEST_F(CopyFolderTest, EmptyFolderGivesTheFolderOnly)
{
    ASSERT_TRUE(makeFolder("src"));
    ASSERT_TRUE(makeFolder("dst"));
    EXPECT_TRUE(qelFiles::copyFolder(lib("src").c_str(), lib("dst").c_str()));
    EXPECT_EQ((Recording{folderCopy(lib("src"), lib("dst"), 0.0), folderCopy(lib("src"), lib("dst"), 1.0)}), events());
    EXPECT_TRUE(isFolder("dst/src"));
}

TEST_F(CopyFolderTest, MissingSourceOrTargetPublishesNothing)
{
    ASSERT_TRUE(makeFolder("src"));
    ASSERT_TRUE(write("src/a.txt", "A"));
    ASSERT_TRUE(write("file", "x"));
    EXPECT_FALSE(qelFiles::copyFolder(lib("src").c_str(), lib("none").c_str()));
    EXPECT_FALSE(qelFiles::copyFolder(lib("none").c_str(), lib("src").c_str()));
    EXPECT_FALSE(qelFiles::copyFolder(lib("src").c_str(), lib("file").c_str()));
    EXPECT_EQ(Recording{}, events());
    EXPECT_FALSE(exists("none"));
}

// An entry that is not a folder but cannot be read fails the copy; it never becomes a folder.
TEST_F(CopyFolderTest, UnreadableFileFailsTheCopy)
{
    ASSERT_TRUE(makeFolder("src"));
    ASSERT_TRUE(makeFolder("src/sub"));
    ASSERT_TRUE(write("src/a.txt", "A"));
    ASSERT_TRUE(makeFolder("dst"));
    HeldFile holder(lib("src\\a.txt"), platform::fs::GENERIC_READ, 0);
    ASSERT_TRUE(holder.held());
    const std::string s = lib("src");
    const std::string d = lib("dst");
    const std::string root = d + "\\src\\";

    EXPECT_FALSE(qelFiles::copyFolder(s.c_str(), d.c_str()));

    // After the failure nothing more is made and what was made goes, but the events still come.
    EXPECT_EQ((Recording{
                  folderCopy(s, d, 0.0),
                  folderCopy(s, d, 0.5),
                  folderCopy(s + "\\sub", root + "\\sub", 0.0),
                  folderCopy(s + "\\sub", root + "\\sub", 1.0),
                  folderCopy(s, d, 1.0),
              }),
              events());
    EXPECT_FALSE(exists("dst/src"));
    EXPECT_TRUE(isFolder("dst"));
}

// ---------------------------------------------------------------------------------------------
// deleteFolder

class DeleteFolderTest : public FileOperationFixture
{
protected:
    // P holding a.txt and an empty sub.
    void makeP()
    {
        ASSERT_TRUE(makeFolder("P"));
        ASSERT_TRUE(makeFolder("P/sub"));
        ASSERT_TRUE(write("P/a.txt", "abc"));
    }

    // Every event of deleting P, in order; entries are taken in descending order, so sub first.
    Recording fullSequence()
    {
        const std::string p = lib("P");
        return {
            cancelEvent(),
            cancelEvent(),
            folderDelete(p, 0.0),
            folderDelete(p + "\\sub", 0.0),
            folderDelete(p + "\\sub", 1.0),
            folderDelete(p, 1.0 / 3),
            cancelEvent(),
            fileDelete(p + "\\a.txt", 0.0),
            cancelEvent(),
            fileDelete(p + "\\a.txt", 1.0),
            folderDelete(p, 2.0 / 3),
            folderDelete(p, 0.0),
            folderDelete(p, 1.0),
            folderDelete(p, 1.0),
        };
    }
};

TEST_F(DeleteFolderTest, FullSequence)
{
    for (bool wipe : {false, true})
    {
        SCOPED_TRACE(wipe ? "wipe" : "no wipe");
        makeP();
        events().clear();
        EXPECT_TRUE(qelFiles::deleteFolder(lib("P").c_str(), wipe));
        EXPECT_EQ(fullSequence(), events());
        EXPECT_FALSE(exists("P"));
    }
}

TEST_F(DeleteFolderTest, MissingFolderSucceedsWithoutEvents)
{
    ASSERT_TRUE(write("file", "x"));
    EXPECT_TRUE(qelFiles::deleteFolder(lib("none").c_str()));
    // A file is no folder: nothing to do, and it stays.
    EXPECT_TRUE(qelFiles::deleteFolder(lib("file").c_str()));
    EXPECT_EQ(Recording{}, events());
    EXPECT_EQ("x", read("file"));
}

// Cancelling the folder's cancel event at its n-th publication stops before the next entry.
TEST_F(DeleteFolderTest, CancelStopsTheRemainingEntries)
{
    const struct
    {
        int at;
        size_t events; // the prefix of the full sequence that was published
        bool subStays;
        bool fileStays;
    } cases[] = {
        {1, 1, true, true},
        {2, 2, true, true},
        // Published right before the file's deletion, which still goes ahead.
        {3, 11, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.at);
        makeP();
        events().clear();
        // The file's own cancel event comes fourth, so counting all of them counts the folder's.
        cancelAt(c.at);
        EXPECT_FALSE(qelFiles::deleteFolder(lib("P").c_str()));
        mRecorder.action = nullptr;
        const Recording full = fullSequence();
        EXPECT_EQ(Recording(full.begin(), full.begin() + static_cast<long>(c.events)), events());
        EXPECT_TRUE(isFolder("P"));
        EXPECT_EQ(c.subStays, isFolder("P/sub"));
        EXPECT_EQ(c.fileStays, exists("P/a.txt"));
        EXPECT_TRUE(qelFiles::deleteFolder(lib("P").c_str()));
    }
}

// Cancelling a file's own cancel event keeps that file only, and so the folder holding it.
TEST_F(DeleteFolderTest, CancelOfAFileKeepsThatFile)
{
    makeP();
    cancelAt(4);
    EXPECT_FALSE(qelFiles::deleteFolder(lib("P").c_str()));
    const std::string p = lib("P");
    Recording expected = fullSequence();
    expected.erase(expected.begin() + 9); // no 1.0 for the kept file
    EXPECT_EQ(expected, events());
    EXPECT_EQ("abc", read("P/a.txt"));
    EXPECT_FALSE(exists("P/sub"));
}

// A file that cannot be read counts as a folder: its removal as a folder fails and so does the
// deletion.
TEST_F(DeleteFolderTest, UnreadableFileIsTakenForAFolder)
{
    ASSERT_TRUE(makeFolder("P"));
    ASSERT_TRUE(write("P/a.txt", "abc"));
    HeldFile holder(lib("P\\a.txt"), platform::fs::GENERIC_READ, 0);
    ASSERT_TRUE(holder.held());
    const std::string p = lib("P");
    EXPECT_FALSE(qelFiles::deleteFolder(p.c_str()));
    EXPECT_EQ((Recording{
                  cancelEvent(),
                  cancelEvent(),
                  folderDelete(p, 0.0),
                  folderDelete(p + "\\a.txt", 0.0),
                  folderDelete(p + "\\a.txt", 1.0),
                  folderDelete(p, 0.5),
                  folderDelete(p, 0.0),
                  folderDelete(p, 1.0),
                  folderDelete(p, 1.0),
              }),
              events());
    EXPECT_EQ("abc", read("P/a.txt"));
}

TEST_F(DeleteFolderTest, ReadOnlyFileStaysWhenWiped)
{
    ASSERT_TRUE(makeFolder("P"));
    ASSERT_TRUE(write("P/a.txt", "abc"));
    ASSERT_TRUE(write("P/b.txt", "def"));
    ASSERT_TRUE(qelFiles::setFileAttributes(lib("P\\a.txt").c_str(), qelFileAttributes(qelFileAttributes::ReadOnly)));
    EXPECT_FALSE(qelFiles::deleteFolder(lib("P").c_str(), true));
    EXPECT_EQ("abc", read("P/a.txt"));
    EXPECT_FALSE(exists("P/b.txt"));
    // Without a wipe the read-only file goes too.
    EXPECT_TRUE(qelFiles::deleteFolder(lib("P").c_str(), false));
    EXPECT_FALSE(exists("P"));
}
} // namespace
