// Printing a 1 MiB ANSI file to the console with printAnsiFile and a qelConsoleCommands, against a
// plain state machine that filters the same sequences and controls and writes with fwrite in
// blocks (the target's reference). For scale: a loop that only maps each byte through a 256-entry
// table of UTF-8 texts (no parsing, so no sequence is understood or dropped), and one writing each
// byte's text with its own fwrite. Both write to the C
// runtime's stdout, whose descriptor points at /dev/null while they run (the benchmark report itself goes out between
// runs), and flush it once per file.
//
// The file is ANSI art as drawings have it: 80-column lines of code page 437 blocks, boxes and
// text in runs of 2 to 12 characters, each run after a colour sequence, now and then a cursor move.

#include "qelAnsi.h"
#include "qelConsoleCommands.h"
#include "internal/qelBenchTargets.h"
#include "internal/qelCp437.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

using namespace QELLIB;

namespace
{
constexpr size_t FILE_SIZE = 1024 * 1024;

std::string makeArt()
{
    static const char glyphs[] = "\xb0\xb1\xb2\xdb\xdc\xdf\xdd\xde\xc4\xcd\xb3\xba\xc9\xbb\xc8\xbc\xfe"
                                 "ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz .:;";
    uint32_t state = 12345;
    auto next = [&state](uint32_t range) {
        state = state * 1103515245u + 12345u;
        return (state >> 16) % range;
    };
    std::string art;
    art.reserve(FILE_SIZE + 128);
    size_t column = 0;
    while (art.size() < FILE_SIZE)
    {
        if (next(16) == 0)
        {
            art += "\x1b[" + std::to_string(1 + next(4)) + "C";
        }
        art += "\x1b[" + std::to_string(next(2)) + ";" + std::to_string(30 + next(8)) + ";" +
               std::to_string(40 + next(8)) + "m";
        const size_t run = 2 + next(11);
        for (size_t i = 0; i < run; ++i)
        {
            art += glyphs[next(sizeof glyphs - 1)];
        }
        column += run;
        if (column >= 80)
        {
            art += "\x1b[0m\r\n";
            column = 0;
        }
    }
    art.resize(FILE_SIZE - 1);
    art += '\x1a';
    return art;
}

// The art in a file of its own for the whole run.
const std::string& artPath()
{
    static std::string path;
    if (path.empty())
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/qelbench.XXXXXX";
        const int descriptor = mkstemp(&pattern[0]);
        const std::string art = makeArt();
        if (descriptor < 0 || write(descriptor, art.data(), art.size()) != static_cast<ssize_t>(art.size()))
        {
            std::abort();
        }
        close(descriptor);
        path = pattern;
        std::atexit([] { unlink(path.c_str()); });
    }
    return path;
}

// Standard output's descriptor on /dev/null while it lives.
class OutputToNull
{
public:
    OutputToNull()
    {
        std::fflush(stdout);
        mSaved = dup(STDOUT_FILENO);
        const int nothing = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (mSaved < 0 || nothing < 0 || dup2(nothing, STDOUT_FILENO) != STDOUT_FILENO)
        {
            std::abort();
        }
        close(nothing);
    }
    ~OutputToNull()
    {
        std::fflush(stdout);
        dup2(mSaved, STDOUT_FILENO);
        close(mSaved);
    }
    OutputToNull(const OutputToNull&) = delete;
    OutputToNull& operator=(const OutputToNull&) = delete;

private:
    int mSaved = -1;
};

void Ansi1MiB_printAnsiFile(benchmark::State& state)
{
    const std::string& path = artPath();
    OutputToNull quiet;
    for (auto _ : state)
    {
        console::qelConsoleCommands commands;
        console::qelAnsi::printAnsiFile(path.c_str(), &commands);
        std::fflush(stdout);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(FILE_SIZE));
}
BENCHMARK(Ansi1MiB_printAnsiFile)->Unit(benchmark::kMicrosecond);

void Ansi1MiB_tableAndFwrite(benchmark::State& state)
{
    const std::string& path = artPath();
    const console::internal::Cp437Char* table = console::internal::cp437Table();
    constexpr size_t BLOCK = 64 * 1024;
    std::unique_ptr<unsigned char[]> in(new unsigned char[BLOCK]);
    std::unique_ptr<char[]> out(new char[3 * BLOCK + 3]);
    OutputToNull quiet;
    for (auto _ : state)
    {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        size_t got = 0;
        while ((got = std::fread(in.get(), 1, BLOCK, file)) != 0)
        {
            size_t length = 0;
            for (size_t i = 0; i < got; ++i)
            {
                const console::internal::Cp437Char& entry = table[in[i]];
                std::memcpy(out.get() + length, entry.bytes, sizeof entry.bytes);
                length += entry.length;
            }
            std::fwrite(out.get(), 1, length, stdout);
        }
        std::fclose(file);
        std::fflush(stdout);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(FILE_SIZE));
}
BENCHMARK(Ansi1MiB_tableAndFwrite)->Unit(benchmark::kMicrosecond);

// For scale only (no target): the same loop writing each byte's text with its own fwrite, as a
// plain program printing a file byte by byte would.
void Ansi1MiB_fwritePerByte(benchmark::State& state)
{
    const std::string& path = artPath();
    const console::internal::Cp437Char* table = console::internal::cp437Table();
    constexpr size_t BLOCK = 64 * 1024;
    std::unique_ptr<unsigned char[]> in(new unsigned char[BLOCK]);
    OutputToNull quiet;
    for (auto _ : state)
    {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        size_t got = 0;
        while ((got = std::fread(in.get(), 1, BLOCK, file)) != 0)
        {
            for (size_t i = 0; i < got; ++i)
            {
                const console::internal::Cp437Char& entry = table[in[i]];
                std::fwrite(entry.bytes, 1, entry.length, stdout);
            }
        }
        std::fclose(file);
        std::fflush(stdout);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(FILE_SIZE));
}
BENCHMARK(Ansi1MiB_fwritePerByte)->Unit(benchmark::kMicrosecond);

// What a user who filters as the printer does would write: a small state machine over the bytes.
// Text goes through the table; a CSI sequence (ESC [, parameters, one final byte) is kept whole when
// its final is a colour, cursor or erase command and dropped otherwise; CR, LF and TAB pass, other
// controls are dropped; 0x1A ends the file. The result goes out with fwrite in blocks.
class AnsiFilter
{
public:
    explicit AnsiFilter(const console::internal::Cp437Char* table) : mTable(table)
    {
        for (const char* final = "mABCDHfsuJK"; *final != '\0'; ++final)
        {
            mKept[static_cast<unsigned char>(*final)] = true;
        }
    }

    // Writes what passes into out (room for 3 bytes a byte and one sequence); its length in length.
    // False once the end-of-file byte came.
    bool feed(const unsigned char* bytes, size_t count, char* out, size_t& length)
    {
        length = 0;
        for (size_t i = 0; i < count; ++i)
        {
            const unsigned char byte = bytes[i];
            if (mState == Text)
            {
                if (byte >= 0x20 || byte == '\r' || byte == '\n' || byte == '\t')
                {
                    const console::internal::Cp437Char& entry = mTable[byte];
                    std::memcpy(out + length, entry.bytes, sizeof entry.bytes);
                    length += entry.length;
                }
                else if (byte == 0x1b)
                {
                    mState = Escape;
                }
                else if (byte == 0x1a)
                {
                    return false;
                }
            }
            else if (mState == Escape)
            {
                mState = byte == '[' ? Sequence : Text;
                mSequenceLength = 0;
            }
            else if (((byte >= '0' && byte <= '9') || byte == ';') && mSequenceLength < sizeof mSequence)
            {
                mSequence[mSequenceLength++] = static_cast<char>(byte);
            }
            else
            {
                if (mKept[byte])
                {
                    out[length++] = '\x1b';
                    out[length++] = '[';
                    std::memcpy(out + length, mSequence, mSequenceLength);
                    length += mSequenceLength;
                    out[length++] = static_cast<char>(byte);
                }
                mState = Text;
            }
        }
        return true;
    }

private:
    enum State
    {
        Text,
        Escape,
        Sequence
    };
    const console::internal::Cp437Char* mTable;
    bool mKept[256] = {};
    State mState = Text;
    char mSequence[64];
    size_t mSequenceLength = 0;
};

void Ansi1MiB_parseAndFwrite(benchmark::State& state)
{
    const std::string& path = artPath();
    const console::internal::Cp437Char* table = console::internal::cp437Table();
    constexpr size_t BLOCK = 64 * 1024;
    std::unique_ptr<unsigned char[]> in(new unsigned char[BLOCK]);
    std::unique_ptr<char[]> out(new char[3 * BLOCK + 128]);
    OutputToNull quiet;
    for (auto _ : state)
    {
        AnsiFilter filter(table);
        std::FILE* file = std::fopen(path.c_str(), "rb");
        size_t got = 0;
        bool more = true;
        while (more && (got = std::fread(in.get(), 1, BLOCK, file)) != 0)
        {
            size_t length = 0;
            more = filter.feed(in.get(), got, out.get(), length);
            std::fwrite(out.get(), 1, length, stdout);
        }
        std::fwrite("\x1b[0m", 1, 4, stdout);
        std::fclose(file);
        std::fflush(stdout);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(FILE_SIZE));
}
BENCHMARK(Ansi1MiB_parseAndFwrite)->Unit(benchmark::kMicrosecond);
} // namespace

QEL_BENCH_TARGET("ANSI file of 1 MiB to /dev/null vs a plain state machine that filters the same sequences",
                 "Ansi1MiB_printAnsiFile", "Ansi1MiB_parseAndFwrite", 1.5);
