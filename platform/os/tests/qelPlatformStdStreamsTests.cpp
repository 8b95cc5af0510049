/*
 * Runs most checks in child processes and compares their captured output with the expected bytes;
 * each role mixes StdFile calls with C stdio and ends with END_MARK. The cases show that writes
 * keep their order among printf calls with bytes unchanged, that wrong-direction calls fail with
 * EBADF, that close leaves the runtime stream open, and that each write stays whole across
 * threads.
 */
#include "qelPlatform.h"
#include "qelPlatformFs.h"
#include "qelTestChild.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace QELLIB;
using platform::fs::StdFile;

namespace
{
// Printed last by every role, so its presence shows the role got through all its steps.
const char* const END_MARK = "|end\n";

int finish()
{
    std::fputs(END_MARK, stdout);
    return 0;
}

// In a child, before anything reads stdin: standard input becomes a pipe holding these bytes and
// then ending, so reads meet a real end of file.
bool feedStandardInput(const std::string& bytes)
{
    int ends[2];
    if (pipe(ends) != 0)
    {
        return false;
    }
    // The bytes go in before anything reads, so they must fit in the pipe's buffer or this write
    // would block.
    bool fed = write(ends[1], bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    // Closing the write end now is what lets reads hit end of file once the bytes are used up.
    close(ends[1]);
    fed = fed && dup2(ends[0], STDIN_FILENO) == STDIN_FILENO;
    close(ends[0]);
    return fed;
}
} // namespace

QEL_TEST_CHILD_ROLE(stdStreamsInterleave)
{
    (void)args;
    StdFile& out = StdFile::standardOutput();
    std::printf("a");
    out.write("b\n", 2);
    std::fputs("c", stdout);
    out.writeText("d\r\n");
    std::fwrite("e", 1, 1, stdout);
    out.print("%d%s", 42, "\n");
    std::putchar('f');
    out.write("g\0h", 3);
    std::printf("i");
    return finish();
}

TEST(qelPlatformStdStreams, OutputKeepsItsPlaceAmongPrintfWithBytesUnchanged)
{
    // Subtracting one from sizeof drops only the terminating NUL; building the string from the
    // array pointer alone would stop at the embedded one.
    static const char expected[] = "ab\ncd\r\ne42\nfg\0hi";
    EXPECT_EQ(std::string(expected, sizeof(expected) - 1) + END_MARK, qeltest::outputOfChild("stdStreamsInterleave"));
}

QEL_TEST_CHILD_ROLE(stdStreamsError)
{
    (void)args;
    // Points stderr at stdout's descriptor so its bytes appear in the output the parent compares;
    // returning 3 skips the end mark.
    if (dup2(STDOUT_FILENO, STDERR_FILENO) < 0)
    {
        return 3;
    }
    StdFile& err = StdFile::standardError();
    std::fputs("1", stderr);
    err.write("2\n", 2);
    std::fprintf(stderr, "3");
    err.writeText("4");
    // stderr and stdout are now two runtime streams on one descriptor; flushing stderr puts all of
    // its bytes ahead of the end mark.
    std::fflush(stderr);
    return finish();
}

TEST(qelPlatformStdStreams, ErrorWritesThroughTheRuntimesStderr)
{
    EXPECT_EQ(std::string("12\n34") + END_MARK, qeltest::outputOfChild("stdStreamsError"));
}

QEL_TEST_CHILD_ROLE(stdStreamsEcho)
{
    if (args.size() != 1 || !feedStandardInput(args[0]))
    {
        return 3;
    }
    StdFile& in = StdFile::standardInput();
    StdFile& out = StdFile::standardOutput();
    char line[64];
    // Bytes as they come: no CR LF folding on standard input either.
    while (in.readLine(line, sizeof(line)) != nullptr)
    {
        out.print("[%s]", line);
    }
    out.print("eof=%d error=%d", in.eof() ? 1 : 0, in.error() ? 1 : 0);
    return finish();
}

TEST(qelPlatformStdStreams, InputReadsTheRuntimesStdinUnchanged)
{
    // Traced: "one\n", "two\r\n" and the empty "\n" come back as three bracketed lines with the CR
    // kept, then end of file with no error.
    EXPECT_EQ(std::string("[one\n][two\r\n][\n]eof=1 error=0") + END_MARK,
              qeltest::outputOfChild("stdStreamsEcho", {"one\ntwo\r\n\n"}));
}

QEL_TEST_CHILD_ROLE(stdStreamsBytewise)
{
    if (args.size() != 1 || !feedStandardInput(args[0]))
    {
        return 3;
    }
    StdFile& in = StdFile::standardInput();
    StdFile& out = StdFile::standardOutput();
    // For the input "xyz\r\n", the first byte, the pushed-back byte and the reread byte are all
    // 'x', and the 16-byte read returns the remaining 4 bytes, short because the input ends.
    sint32 first = in.readByte();
    // One byte goes back and comes again, then the rest is read in one block.
    sint32 pushed = in.unreadByte(first);
    sint32 again = in.readByte();
    char rest[16] = {};
    size_t got = in.read(rest, sizeof(rest));
    // The precision prints only the bytes read, since rest has no terminator when all 16 bytes are
    // filled.
    out.print("%c%c%c %zu:%.*s", first, pushed, again, got, static_cast<int>(got), rest);
    out.print(" more=%zu eof=%d", in.read(rest, 1), in.eof() ? 1 : 0);
    return finish();
}

TEST(qelPlatformStdStreams, InputByteByByteAndInBlocks)
{
    EXPECT_EQ(std::string("xxx 4:yz\r\n more=0 eof=1") + END_MARK,
              qeltest::outputOfChild("stdStreamsBytewise", {"xyz\r\n"}));
}

QEL_TEST_CHILD_ROLE(stdStreamsWrongWay)
{
    (void)args;
    StdFile& in = StdFile::standardInput();
    StdFile& out = StdFile::standardOutput();
    char c = 0;
    size_t wrote = in.write("x", 1);
    uint32 writeError = platform::getLastError();
    bool inFailed = in.error();
    size_t read = out.read(&c, 1);
    uint32 readError = platform::getLastError();
    bool outFailed = out.error();
    out.clearError();
    // Each last error was taken right after its call. The expected "0 1 1|0 1 1|0" means both
    // calls move nothing, fail with EBADF and set the error flag, which clearError resets.
    std::printf("%zu %d %d|%zu %d %d|%d", wrote, writeError == EBADF, inFailed, read, readError == EBADF, outFailed,
                out.error());
    return finish();
}

TEST(qelPlatformStdStreams, InputCannotWriteAndOutputCannotRead)
{
    EXPECT_EQ(std::string("0 1 1|0 1 1|0") + END_MARK, qeltest::outputOfChild("stdStreamsWrongWay"));
}

TEST(qelPlatformStdStreams, OneObjectPerStreamForTheWholeProcess)
{
    // Runs in the test process itself: the accessors called first from another thread must return
    // the same objects as they do here.
    StdFile* seen[3] = {nullptr, nullptr, nullptr};
    std::thread other([&] {
        seen[0] = &StdFile::standardInput();
        seen[1] = &StdFile::standardOutput();
        seen[2] = &StdFile::standardError();
    });
    other.join();
    EXPECT_EQ(seen[0], &StdFile::standardInput());
    EXPECT_EQ(seen[1], &StdFile::standardOutput());
    EXPECT_EQ(seen[2], &StdFile::standardError());
    EXPECT_NE(seen[0], seen[1]);
    EXPECT_NE(seen[1], seen[2]);
}

QEL_TEST_CHILD_ROLE(stdStreamsFlush)
{
    (void)args;
    StdFile& out = StdFile::standardOutput();
    std::printf("from printf, ");
    out.writeText("from the stand-in\n");
    // The pipe makes stdout fully buffered: only the flush lets the parent see the line and answer.
    if (!out.flush())
    {
        return 3;
    }
    char answer[16];
    // Blocks until the parent writes "go", which it does only after reading the first line, so
    // without the flush both sides would wait.
    if (StdFile::standardInput().readLine(answer, sizeof(answer)) == nullptr)
    {
        return 4;
    }
    // readLine keeps the newline, so "go" reaches the parent as a line of its own before the end
    // mark.
    out.writeText(answer);
    return finish();
}

TEST(qelPlatformStdStreams, FlushSendsWhatTheRuntimeHolds)
{
    qeltest::ChildProcess child("stdStreamsFlush");
    ASSERT_TRUE(child.started());
    std::string line;
    ASSERT_TRUE(child.readLine(line, 60000));
    EXPECT_EQ("from printf, from the stand-in", line);
    EXPECT_TRUE(child.writeLine("go"));
    ASSERT_TRUE(child.readLine(line, 60000));
    EXPECT_EQ("go", line);
    ASSERT_TRUE(child.readLine(line, 60000));
    EXPECT_EQ("|end", line);
    int code = -1;
    EXPECT_TRUE(child.wait(60000, &code));
    EXPECT_EQ(0, code);
}

QEL_TEST_CHILD_ROLE(stdStreamsClose)
{
    (void)args;
    StdFile& out = StdFile::standardOutput();
    out.writeText("kept ");
    bool closed = out.close();
    // After close, writes move nothing and fail with EBADF, and a second close returns false,
    // while "kept " still reaches the output.
    size_t after = out.write("lost", 4);
    uint32 error = platform::getLastError();
    bool again = out.close();
    // The runtime's stream is still the application's.
    std::printf("%d %zu %d %d", closed, after, error == EBADF, again);
    return finish();
}

TEST(qelPlatformStdStreams, CloseEndsTheObjectNotTheRuntimesStream)
{
    EXPECT_EQ(std::string("kept 1 0 1 0") + END_MARK, qeltest::outputOfChild("stdStreamsClose"));
}

QEL_TEST_CHILD_ROLE(stdStreamsThreads)
{
    (void)args;
    StdFile& out = StdFile::standardOutput();
    std::vector<std::thread> threads;
    for (char name = 'a'; name < 'e'; ++name)
    {
        threads.emplace_back([&out, name] {
            // Each write is 101 bytes; four threads times 200 writes make 800 lines.
            const std::string line = std::string(100, name) + "\n";
            for (int i = 0; i < 200; ++i)
            {
                out.write(line.data(), line.size());
            }
        });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    return finish();
}

TEST(qelPlatformStdStreams, EachWriteStaysWholeAcrossThreads)
{
    std::string output = qeltest::outputOfChild("stdStreamsThreads");
    ASSERT_GE(output.size(), std::string(END_MARK).size());
    output.resize(output.size() - std::string(END_MARK).size());
    size_t lines = 0;
    size_t start = 0;
    while (start < output.size())
    {
        size_t end = output.find('\n', start);
        ASSERT_NE(std::string::npos, end);
        std::string line = output.substr(start, end - start);
        // A line broken into by another thread's write would mix letters or change length.
        EXPECT_EQ(std::string(100, line[0]), line);
        ++lines;
        start = end + 1;
    }
    EXPECT_EQ(800u, lines);
}
