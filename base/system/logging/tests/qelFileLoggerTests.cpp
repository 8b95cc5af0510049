/*
 * Tests qelFileLogger by writing through loggers in a fresh temporary folder and comparing the
 * file's raw bytes with the expected text. Most tests close the logger at the end of a block
 * before reading, so every byte has reached the file. The auto-flush tests read while the logger
 * still lives. The cases cover line-feed translation, formatting and its length cut, emptying at
 * open, paths that cannot be opened, file switching through createLogFile, the reentrant lock, and
 * concurrent printing from one shared logger and from one logger per thread.
 */
#include "qelFileLogger.h"
#include "qelPlatform.h"
#include "qelPlatformFs.h"
#include "qelPlatformFsHandle.h"
#include "qelTestTempDir.h"
#include "qelTestText.h"
#include "qelTestWorker.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

using namespace QELLIB;

namespace
{
// Loggers are given library paths ("C:\tmp\...\x.log"), as applications give them.
std::string libraryPath(const std::string& nativePath)
{
    // The logger takes the library form, but the tests check and read files through the native
    // path that TempDir gives.
    return platform::fs::toLibraryPath(nativePath);
}

// A failed read records a non-fatal failure that names the path, then returns the string as
// readFileBytes left it, so the comparison that follows also fails.
std::string fileBytes(const std::string& nativePath)
{
    std::string bytes;
    EXPECT_TRUE(qeltest::readFileBytes(nativePath, bytes)) << nativePath;
    return bytes;
}

// True when stat succeeds, for a file or a folder alike; it checks that a failed open created
// nothing.
bool exists(const std::string& nativePath)
{
    struct stat info;
    return stat(nativePath.c_str(), &info) == 0;
}

// Makes createLogFile callable from a test and keeps the logger's constructors.
class SwitchingLogger : public qelFileLogger
{
public:
    using qelFileLogger::createLogFile;
    using qelFileLogger::qelFileLogger;
};
} // namespace

TEST(qelFileLogger, WritesTheTextWithEachLineFeedAsCrLf)
{
    // There are 700 lines of 0 to 12 letters (i % 13), with the letter cycling through the
    // alphabet. Every fifth line ends in CR LF and the rest in LF; for example, i = 5 gives
    // "fffff\r\n".
    std::string mixed;
    for (int i = 0; i < 700; ++i)
    {
        mixed +=
            std::string(static_cast<size_t>(i % 13), static_cast<char>('a' + i % 26)) + (i % 5 == 0 ? "\r\n" : "\n");
    }
    struct Case
    {
        const char* name;
        std::string text;
        std::string expected;
    };
    // Each LF becomes CR LF whatever comes before it, so an existing CR LF gains a second CR. Lone
    // CRs and bytes above 127 pass through unchanged.
    const Case cases[] = {
        {"line feed", "a\nb", "a\r\nb"},
        {"CR LF gains a CR", "a\r\nb", "a\r\r\nb"},
        {"lone CR", "a\rb\r", "a\rb\r"},
        {"empty", "", ""},
        {"no line feed", "abc", "abc"},
        {"only line feeds", "\n\n\n", "\r\n\r\n\r\n"},
        {"line feed first and last", "\nx\n", "\r\nx\r\n"},
        {"bytes above 127", "\xC3\xA9\n\xFF", "\xC3\xA9\r\n\xFF"},
        {"long run without line feed", std::string(5000, 'r'), std::string(5000, 'r')},
        {"many line feeds", std::string(3000, '\n'), qeltest::withCrLf(std::string(3000, '\n'))},
        {"lines of every length", mixed, qeltest::withCrLf(mixed)},
        {"a long line then short ones", std::string(2500, 'l') + "\nab\ncd\n",
         std::string(2500, 'l') + "\r\nab\r\ncd\r\n"},
    };
    qeltest::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case gets its own file (case0, case1, ...), so no case sees another's bytes.
        const std::string path = dir.file("case" + std::to_string(index++) + ".log");
        {
            // Auto-flush is off, so the check relies on the logger's destruction at the end of the
            // block to put every byte in the file.
            qelFileLogger logger(libraryPath(path).c_str(), false);
            logger.print(c.text.c_str());
        }
        EXPECT_EQ(c.expected, fileBytes(path));
    }
}

TEST(qelFileLogger, PrintsFollowEachOtherAndPrintArgsFormats)
{
    qeltest::TempDir dir;
    const std::string path = dir.file("log.txt");
    {
        qelFileLogger logger(libraryPath(path).c_str(), false);
        logger.print("first\n");
        // Null and empty text add nothing, as the expected bytes show.
        logger.print(nullptr);
        logger.print("");
        logger.printArgs("%s %d\n", "second", 2);
        logger.printArgs("%d", 3);
        // Calls through the qelILogger interface go to the same file, in order.
        qelILogger& asInterface = logger;
        asInterface.print("|");
        asInterface.printArgs("%c\n", 'z');
    }
    // "3" has no line feed, so "|" and "z" follow it on the same line.
    EXPECT_EQ("first\r\nsecond 2\r\n3|z\r\n", fileBytes(path));
}

TEST(qelFileLogger, PrintArgsCutsBeforeTheTranslation)
{
    qeltest::TempDir dir;
    const std::string path = dir.file("long.log");
    {
        qelFileLogger logger(libraryPath(path).c_str(), false);
        // 10,239 line feeds survive the cut and each becomes two bytes.
        logger.printArgs("%s", std::string(10240, '\n').c_str());
        // 10,000 x and 1,000 y format to 11,000 characters, and only the first 10,239 are kept:
        // all the x and 239 y. The cut applies to the formatted text, before any line feed is
        // doubled.
        logger.printArgs("%s%s", std::string(10000, 'x').c_str(), std::string(1000, 'y').c_str());
    }
    std::string expected;
    for (int i = 0; i < 10239; ++i)
    {
        expected += "\r\n";
    }
    // 10,000 + 239 = 10,239, the same limit that the first call shows.
    expected += std::string(10000, 'x') + std::string(239, 'y');
    EXPECT_EQ(expected, fileBytes(path));
}

TEST(qelFileLogger, NullFormatOrFormatErrorWritesNothing)
{
    qeltest::TempDir dir;
    const std::string path = dir.file("log.txt");
    // With %ls, this lone 0xD800 is the format-error case; the expected "ab" shows that not even
    // the x or the y of that call is written.
    static const wchar_t surrogate[] = {static_cast<wchar_t>(0xD800), 0};
    const char* noFormat = nullptr;
    {
        qelFileLogger logger(libraryPath(path).c_str(), true);
        logger.print("a");
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"
#pragma GCC diagnostic ignored "-Wformat-security"
        // A null format writes nothing, and the logger keeps working for the print that follows.
        logger.printArgs(noFormat);
        logger.printArgs("x%lsy\n", surrogate);
#pragma GCC diagnostic pop
        logger.print("b");
    }
    EXPECT_EQ("ab", fileBytes(path));
}

TEST(qelFileLogger, AnExistingFileIsEmptiedAtConstruction)
{
    qeltest::TempDir dir;
    const std::string path = dir.file("old.log");
    ASSERT_TRUE(qeltest::writeFileBytes(path, "earlier content\r\n"));
    // The file is emptied at construction, before any print, and with auto-flush on, the next
    // print is on disk at once.
    qelFileLogger logger(libraryPath(path).c_str(), true);
    EXPECT_EQ("", fileBytes(path));
    logger.print("new\n");
    EXPECT_EQ("new\r\n", fileBytes(path));
}

TEST(qelFileLogger, AFileThatCannotBeOpenedDropsEveryPrint)
{
    qeltest::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string locked = dir.file("locked.log");
    // These bytes must survive every failed open below.
    ASSERT_TRUE(qeltest::writeFileBytes(locked, "kept"));
    // Open elsewhere in the process without sharing: the log file cannot join it.
    platform::Handle holder = platform::fs::createFile(libraryPath(locked).c_str(), platform::fs::GENERIC_READ, 0,
                                                       platform::fs::OPEN_EXISTING);
    // The lock case depends on this open succeeding; Handle(0) is the value this check compares
    // against.
    ASSERT_NE(platform::Handle(0), holder);
    struct Case
    {
        const char* name;
        std::string path;    // library path
        std::string missing; // native path that must not appear
    };
    // Each path fails to open for a different reason. The missing field names a folder that the
    // failed open must not create.
    const Case cases[] = {
        {"folder that does not exist", libraryPath(dir.file("none")) + "\\x.log", dir.file("none")},
        {"path naming a folder", libraryPath(dir.path()), ""},
        {"another drive", "Q:\\x.log", ""},
        {"locked file", libraryPath(locked), ""},
        {"empty path", "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Construction, prints with auto-flush on and off, and the switch of flag must all go
        // through without writing anything.
        qelFileLogger logger(c.path.c_str(), true);
        logger.print("dropped\n");
        logger.printArgs("%s", "dropped too");
        logger.setAutoFlush(false);
        logger.print("and this");
        if (!c.missing.empty())
        {
            EXPECT_FALSE(exists(c.missing));
        }
    }
    {
        SCOPED_TRACE("null path");
        // A null path is accepted as well.
        qelFileLogger logger(nullptr, false);
        logger.print("dropped");
    }
    platform::closeHandle(holder);
    // The locked file still holds "kept", so the failed open did not empty it.
    EXPECT_EQ("kept", fileBytes(locked));
}

TEST(qelFileLogger, CreateLogFileSwitchesFiles)
{
    qeltest::TempDir dir;
    const std::string first = dir.file("first.log");
    const std::string second = dir.file("second.log");
    SwitchingLogger logger(libraryPath(first).c_str(), false);
    logger.print("one\n");
    logger.createLogFile(libraryPath(second).c_str());
    // The first file was closed, so what waited in its buffer is there.
    EXPECT_EQ("one\r\n", fileBytes(first));
    logger.print("two\n");
    // Switching to a path in a folder that does not exist fails, and the next print is lost.
    // Leaving second closed it, so its bytes are already final.
    logger.createLogFile(libraryPath(dir.file("no folder") + "\\x.log").c_str());
    logger.print("lost\n");
    EXPECT_EQ("two\r\n", fileBytes(second));
    // Reopening an existing log file empties it, as construction does.
    logger.createLogFile(libraryPath(first).c_str());
    EXPECT_EQ("", fileBytes(first));
    // Auto-flush was off since construction; now "three" must show in the file while the logger
    // stays open.
    logger.setAutoFlush(true);
    logger.print("three");
    EXPECT_EQ("three", fileBytes(first));
    // The failed switch left second untouched.
    EXPECT_EQ("two\r\n", fileBytes(second));
}

TEST(qelFileLogger, AutoFlushBringsEachPrintToTheFile)
{
    qeltest::TempDir dir;
    const std::string path = dir.file("flush.log");
    {
        qelFileLogger logger(libraryPath(path).c_str(), true);
        logger.print("a\n");
        EXPECT_EQ("a\r\n", fileBytes(path));
        logger.printArgs("%d\n", 2);
        EXPECT_EQ("a\r\n2\r\n", fileBytes(path));
        // With auto-flush off, "held" stays buffered, and the file still reads "a\r\n2\r\n" at
        // this point.
        logger.setAutoFlush(false);
        logger.print("held");
        logger.print("");
        logger.setAutoFlush(true);
        // The next print flushes what waited before it too.
        logger.print("!");
        EXPECT_EQ("a\r\n2\r\nheld!", fileBytes(path));
        logger.setAutoFlush(false);
        // This text is not flushed; it reaches the file only when the block ends and destroys the
        // logger.
        logger.print("end\n");
    }
    EXPECT_EQ("a\r\n2\r\nheld!end\r\n", fileBytes(path));
}

TEST(qelFileLogger, TheLockIsReentrantAndHoldsOffOtherThreads)
{
    qeltest::TempDir dir;
    const std::string path = dir.file("lock.log");
    qelFileLogger logger(libraryPath(path).c_str(), true);
    {
        // The holder's own prints do not block.
        qeltest::Worker holder([&] {
            // Entering twice on the same thread must not deadlock, and prints inside the section
            // must not block either.
            logger.enterCriticalSection();
            logger.enterCriticalSection();
            logger.print("a");
            logger.printArgs("%s", "b");
            logger.leaveCriticalSection();
            logger.leaveCriticalSection();
        });
        // The 5,000 ms limit turns a deadlock into a failure rather than a hang.
        EXPECT_TRUE(holder.doneWithin(5000));
    }
    logger.enterCriticalSection();
    // While this thread holds the lock, the worker's print must wait, so the worker is still not
    // done after 100 ms.
    qeltest::Worker other([&] { logger.print("d\n"); });
    EXPECT_FALSE(other.doneWithin(100));
    // "c" lands before the worker's "d" because the worker stays blocked until the leave.
    logger.print("c");
    logger.leaveCriticalSection();
    EXPECT_TRUE(other.doneWithin(5000));
    EXPECT_EQ("abcd\r\n", fileBytes(path));
}

TEST(qelFileLogger, ConcurrentPrintsStayWhole)
{
    const int threadCount = 6;
    const int linesPerThread = 300;
    auto lineOf = [](int t, int i) {
        return std::string(static_cast<size_t>(200 + 37 * t + i % 50), static_cast<char>('a' + t)) + " " +
               std::to_string(i);
    };
    qeltest::TempDir dir;
    {
        SCOPED_TRACE("one logger");
        const std::string path = dir.file("shared.log");
        {
            qelFileLogger logger(libraryPath(path).c_str(), false);
            std::vector<std::thread> threads;
            for (int t = 0; t < threadCount; ++t)
            {
                threads.emplace_back([&, t] {
                    for (int i = 0; i < linesPerThread; ++i)
                    {
                        const std::string line = lineOf(t, i);
                        // Even lines go through print and odd lines through printArgs, so both
                        // calls interleave across threads on one logger.
                        if (i % 2 == 0)
                        {
                            logger.print((line + "\n").c_str());
                        }
                        else
                        {
                            logger.printArgs("%s\n", line.c_str());
                        }
                    }
                });
            }
            for (std::thread& thread : threads)
            {
                thread.join();
            }
        }
        const std::string bytes = fileBytes(path);
        std::vector<int> next(threadCount, 0);
        size_t start = 0;
        // Splits the bytes at each CR LF. Text from two threads mixed into one line fails either
        // the letter check or the content check.
        while (start < bytes.size())
        {
            const size_t end = bytes.find("\r\n", start);
            ASSERT_NE(std::string::npos, end);
            const std::string line = bytes.substr(start, end - start);
            ASSERT_FALSE(line.empty());
            // The first letter gives the thread index: 'a' is thread 0.
            const int t = line[0] - 'a';
            ASSERT_TRUE(t >= 0 && t < threadCount);
            // A thread's lines keep their order among the others'.
            EXPECT_EQ(lineOf(t, next[static_cast<size_t>(t)]), line);
            ++next[static_cast<size_t>(t)];
            // Skips the two bytes of CR LF.
            start = end + 2;
        }
        // Every thread's lines must all have arrived, no more and no fewer.
        for (int count : next)
        {
            EXPECT_EQ(linesPerThread, count);
        }
    }
    {
        SCOPED_TRACE("a logger per thread");
        std::vector<std::thread> threads;
        for (int t = 0; t < threadCount; ++t)
        {
            threads.emplace_back([&, t] {
                // Each thread owns its logger and its file, so this half tests loggers that run
                // concurrently, not one shared logger.
                qelFileLogger logger(libraryPath(dir.file("own" + std::to_string(t) + ".log")).c_str(), false);
                for (int i = 0; i < linesPerThread; ++i)
                {
                    logger.printArgs("%s\n", lineOf(t, i).c_str());
                }
            });
        }
        for (std::thread& thread : threads)
        {
            thread.join();
        }
        for (int t = 0; t < threadCount; ++t)
        {
            std::string expected;
            for (int i = 0; i < linesPerThread; ++i)
            {
                expected += lineOf(t, i) + "\r\n";
            }
            EXPECT_EQ(expected, fileBytes(dir.file("own" + std::to_string(t) + ".log"))) << t;
        }
    }
}
