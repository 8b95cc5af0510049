// Writes the input to a file and reads it back through qelFiles: loadFile, the three forms of
// getTextFileContent, getLinesInFile and find, each checked against a plain model of what it
// promises. Binary reads give the bytes; the text readers see CR LF as LF (a lone CR stays), stop
// at 0x1A, and cut lines into pieces of at most 10239 characters; a string stops at its first NUL.
// Any mismatch aborts, so the fuzzer reports it like a crash.
//
// Input: filler layout (bits 0-2: blocks 0, 0, 0, 0, 1, 2, 3 or 7; bits 3-5: shift + 4), filler
// byte, needle length, start of the search (in 256ths of the content size, 255: one past the
// end), the needle, then the content. The file is a filler run followed by the content; the run is
// blocks * 10239 + shift bytes long, so the content meets the line readers' piece edges and the
// line counter's 64 KiB blocks with short inputs. Blocks 0: no filler. Half the specs have none,
// and a CR or LF filler is one block at most: a long run of line breaks is read a byte at a time,
// costs far more than other input and shows nothing a short run does not.

#include "qelFiles.h"
#include "qelPlatformFs.h"
#include "internal/qelFuzzInput.h"

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace QELLIB;

namespace
{
constexpr std::size_t PIECE = 10239; // a line reader's buffer less its terminator

void check(bool condition)
{
    if (!condition)
    {
        std::abort();
    }
}

struct Scratch
{
    std::string folder;
    std::string native;
    std::string library;
    std::string missing;

    Scratch()
    {
        folder = qelfuzz::makeScratchFolder();
        native = folder + "/content.txt";
        library = platform::fs::toLibraryPath(native);
        missing = platform::fs::toLibraryPath(folder + "/missing.txt");
    }
    ~Scratch()
    {
        ::unlink(native.c_str());
        ::rmdir(folder.c_str());
    }
};

Scratch& scratch()
{
    static Scratch instance;
    return instance;
}

void writeContent(const std::string& content)
{
    FILE* file = std::fopen(scratch().native.c_str(), "wb");
    check(file != nullptr);
    check(std::fwrite(content.data(), 1, content.size(), file) == content.size());
    check(std::fclose(file) == 0);
}

// What a text-mode reader delivers: CR LF as LF, a lone CR as it is, nothing from 0x1A on.
std::string asText(const std::string& raw)
{
    std::string text;
    for (std::size_t i = 0; i < raw.size() && raw[i] != 0x1A; ++i)
    {
        if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')
        {
            ++i;
        }
        text += raw[i];
    }
    return text;
}

// The reader's pieces: through a line feed, or PIECE characters, whichever comes first. Each
// comes back without its line feed and up to its first NUL.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size())
    {
        std::size_t length = 0;
        while (length < PIECE && at + length < text.size())
        {
            if (text[at + length++] == '\n')
            {
                break;
            }
        }
        std::string line = text.substr(at, length);
        line = line.substr(0, line.find('\0'));
        if (!line.empty() && line.back() == '\n')
        {
            line.pop_back();
        }
        lines.push_back(line);
        at += length;
    }
    return lines;
}

// Where find reports the needle: the start plus, for each earlier piece, its length and one for
// its break; 0 when no piece holds it.
uint32 modelFind(const std::vector<std::string>& lines, uint32 start, const std::string& needle)
{
    uint32 position = start;
    for (const std::string& line : lines)
    {
        const std::size_t found = line.find(needle);
        if (found != std::string::npos)
        {
            return position + static_cast<uint32>(found);
        }
        position += static_cast<uint32>(line.size()) + 1;
    }
    return 0;
}

std::string bytesOf(const qelMemoryBuffer& buffer)
{
    return buffer.getSize() == 0 ? std::string()
                                 : std::string(reinterpret_cast<const char*>(buffer.getBuffer()), buffer.getSize());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size < 4)
    {
        return 0;
    }
    static const std::size_t BLOCKS[8] = {0, 0, 0, 0, 1, 2, 3, 7};
    const char fillerByte = static_cast<char>(data[1]);
    const bool breaks = fillerByte == '\r' || fillerByte == '\n';
    const std::size_t blocks = breaks ? std::min<std::size_t>(BLOCKS[data[0] & 7], 1) : BLOCKS[data[0] & 7];
    const long shift = static_cast<long>((data[0] >> 3) & 7) - 4;
    const std::size_t filler = blocks == 0 ? 0 : static_cast<std::size_t>(static_cast<long>(blocks * PIECE) + shift);
    std::size_t needleSize = data[2];
    const uint8 startShare = data[3];
    data += 4;
    size -= 4;
    if (needleSize > size)
    {
        needleSize = size;
    }
    std::string needle(reinterpret_cast<const char*>(data), needleSize);
    needle = needle.substr(0, needle.find('\0')); // a C string
    std::string raw(filler, fillerByte);
    raw.append(reinterpret_cast<const char*>(data + needleSize), size - needleSize);
    writeContent(raw);
    const char* path = scratch().library.c_str();

    // Binary: every byte, or nothing for an empty file.
    qelMemoryBuffer buffer(16);
    check(qelFiles::loadFile(path, buffer) == !raw.empty());
    check(bytesOf(buffer) == raw);
    qelMemoryBuffer content(16);
    qelFiles::getTextFileContent(path, content);
    check(bytesOf(content) == raw);
    qelString whole("untouched");
    qelFiles::getTextFileContent(path, whole);
    check(std::string(whole.c_str(), whole.size()) == (raw.empty() ? "untouched" : raw.substr(0, raw.find('\0'))));

    // Text: pieces of lines.
    const std::vector<std::string> lines = linesOf(asText(raw));
    check(qelFiles::getLinesInFile(path) == lines.size());
    qelListString list;
    list.add(qelString("cleared"));
    qelFiles::getTextFileContent(path, list);
    check(list.size() == lines.size());
    for (uint32 i = 0; i < list.size(); ++i)
    {
        check(std::string(list[i].c_str(), list[i].size()) == lines[i]);
    }

    check(qelFiles::find(path, needle.c_str()) == modelFind(lines, 0, needle));
    // A later start is a physical offset: the text is read from there, past any 0x1A before it.
    const uint32 start =
        startShare == 255 ? static_cast<uint32>(raw.size() + 1) : static_cast<uint32>(raw.size() * startShare / 256);
    const std::vector<std::string> rest =
        start < raw.size() ? linesOf(asText(raw.substr(start))) : std::vector<std::string>();
    check(qelFiles::find(path, start, needle.c_str()) ==
          (start == 0 ? modelFind(lines, 0, needle) : modelFind(rest, start, needle)));

    // Nothing is read from a file that is not there.
    const char* missing = scratch().missing.c_str();
    check(!qelFiles::loadFile(missing, buffer) && buffer.getSize() == 0);
    check(qelFiles::getLinesInFile(missing) == 0);
    qelFiles::getTextFileContent(missing, list);
    check(list.size() == 0);
    return 0;
}
