// Reads a file through the stdio stand-in in text mode with a mix of reads, byte reads, line
// reads, position queries and rewinds taken from the input, and checks every answer against the
// Windows runtime's translation applied literally to the whole content (CR LF reads as LF, a
// lone CR stays, 0x1A ends the data). Any mismatch traps, so the fuzzer reports it like a crash.
//
// Input: filler blocks (byte % 3), filler shift (signed byte % 4), filler byte, literal length
// (uint16 LE), the literal bytes, then steps of 2 bytes: kind (first byte % 5) and size (the
// rest, below 9000). The content is a filler run followed by the literal bytes; the run puts the
// literal's first byte on the last byte of the stand-in's 4096-byte buffer (shift 0) or a few
// bytes either side, so the buffer's edges are met with short inputs. Blocks 0: no filler.

#include "qelPlatformFs.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace QELLIB;
using platform::fs::StdFile;

namespace
{
void check(bool condition)
{
    if (!condition)
    {
        __builtin_trap();
    }
}

std::string& nativeFile()
{
    static std::string path;
    if (path.empty())
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/qelfuzz.XXXXXX";
        check(mkdtemp(&pattern[0]) != nullptr);
        path = pattern + "/text.txt";
        static std::string folder = pattern;
        std::atexit([] {
            ::unlink(nativeFile().c_str());
            ::rmdir(folder.c_str());
        });
    }
    return path;
}

void writeContent(const std::string& content)
{
    FILE* file = std::fopen(nativeFile().c_str(), "wb");
    check(file != nullptr);
    check(std::fwrite(content.data(), 1, content.size(), file) == content.size());
    check(std::fclose(file) == 0);
}

// The reference: the text, and for every count of text bytes taken, the physical offset reached.
void translate(const std::string& raw, std::string& text, std::vector<sint64>& offsets)
{
    offsets.push_back(0);
    for (size_t i = 0; i < raw.size() && raw[i] != 0x1A; ++i)
    {
        if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')
        {
            ++i;
        }
        text += raw[i];
        offsets.push_back(static_cast<sint64>(i + 1));
    }
}

uint32 readLE16(const uint8_t* data)
{
    return static_cast<uint32>(data[0]) | (static_cast<uint32>(data[1]) << 8);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size < 5)
    {
        return 0;
    }
    const sint32 blocks = data[0] % 3;
    const sint32 shift = static_cast<sint8>(data[1]) % 4;
    const size_t filler =
        blocks == 0 ? 0 : static_cast<size_t>(blocks * static_cast<sint32>(StdFile::BUFFER_SIZE) - 1 + shift);
    const char fillerByte = static_cast<char>(data[2]);
    size_t literal = readLE16(data + 3);
    data += 5;
    size -= 5;
    if (literal > size)
    {
        literal = size;
    }
    std::string raw(filler, fillerByte);
    raw.append(reinterpret_cast<const char*>(data), literal);
    data += literal;
    size -= literal;

    std::string text;
    std::vector<sint64> offsets;
    translate(raw, text, offsets);
    writeContent(raw);
    std::unique_ptr<StdFile> file = StdFile::open(platform::fs::toLibraryPath(nativeFile()).c_str(), "r");
    check(file != nullptr);

    std::vector<char> buffer(9001);
    size_t at = 0; // text bytes taken so far
    size_t step = 0;
    for (;;)
    {
        uint32 kind = 0;
        size_t count = 4096;
        if (2 * step + 1 < size)
        {
            kind = data[2 * step] % 5;
            count = ((static_cast<size_t>(data[2 * step] / 5) << 8) | data[2 * step + 1]) % 9000;
        }
        else if (at == text.size())
        {
            break; // steps are used up and everything was read
        }
        ++step;
        const size_t left = text.size() - at;
        switch (kind)
        {
        case 0:
        {
            const size_t got = file->read(buffer.data(), count);
            check(got == (count < left ? count : left));
            check(std::memcmp(buffer.data(), text.data() + at, got) == 0);
            at += got;
            break;
        }
        case 1:
        {
            const sint32 c = file->readByte();
            if (left == 0)
            {
                check(c == StdFile::END_OF_FILE);
            }
            else
            {
                check(c == static_cast<uint8>(text[at]));
                ++at;
            }
            break;
        }
        case 2:
        {
            const sint32 lineSize = static_cast<sint32>(count);
            char* line = file->readLine(buffer.data(), lineSize);
            if (lineSize <= 0 || (lineSize > 1 && left == 0))
            {
                check(line == nullptr);
                break;
            }
            check(line == buffer.data());
            size_t expected = 0;
            while (expected < static_cast<size_t>(lineSize - 1) && expected < left)
            {
                if (text[at + expected++] == '\n')
                {
                    break;
                }
            }
            check(std::memcmp(line, text.data() + at, expected) == 0);
            check(line[expected] == '\0');
            at += expected;
            break;
        }
        case 3:
            check(file->tell() == offsets[at]);
            break;
        default:
            check(file->seek(0, StdFile::SeekOrigin::Begin));
            at = 0;
            break;
        }
        check(!file->error());
    }
    check(file->read(buffer.data(), 1) == 0);
    check(file->eof());
    check(file->tell() == offsets[at]);
    check(file->close());
    return 0;
}
