// Opens a file through the stdio stand-in with a mode taken from the input and runs writes,
// reads, pushed-back bytes, line reads, seeks and flushes on it, checking every answer, the end
// of file and error indicators, and the file's bytes against a model that applies each call to a
// plain byte string at once: the stand-in's buffering must never show. Text mode writes LF as
// CR LF, reads CR LF as LF and stops at 0x1A; "a" writes at the end; "a+" drops one trailing
// 0x1A at open; "w" empties; "x" refuses a file that is there; a mode that writes refuses a file
// whose owner-write bit is clear before changing it. Any mismatch traps, so the fuzzer reports it
// like a crash.
//
// Input: a mode byte (bit 7 set: the mode is the text that follows, up to 6 bytes and a NUL;
// otherwise bits 0-1 the kind r/w/a, bit 2 '+', bits 3-4 none/'b'/'t'/'x', bit 5 flags reversed),
// a setup byte (bit 0: the file exists, bit 1: read-only, bit 2: the path names a folder), the
// initial content (length byte, bytes), then steps: an operation byte and its arguments.

#include "qelPlatformFs.h"
#include "internal/qelFuzzInput.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

using namespace QELLIB;
using platform::fs::StdFile;

namespace
{
constexpr char CTRL_Z = 0x1A;
constexpr int MAX_STEPS = 64;

void check(bool condition)
{
    if (!condition)
    {
        __builtin_trap();
    }
}

struct Scratch
{
    std::string folder;
    std::string native;
    std::string library;
    std::string libraryFolder;

    Scratch()
    {
        folder = qelfuzz::makeScratchFolder();
        native = folder + "/file.txt";
        library = platform::fs::toLibraryPath(native);
        libraryFolder = platform::fs::toLibraryPath(folder);
    }
    ~Scratch()
    {
        ::chmod(native.c_str(), 0600);
        ::unlink(native.c_str());
        ::rmdir(folder.c_str());
    }
};

Scratch& scratch()
{
    static Scratch instance;
    return instance;
}

using qelfuzz::Input;

struct Mode
{
    bool valid = false;
    char kind = 0;
    bool plus = false;
    bool binary = false;
    bool textual = false; // 't': the default, said out loud
    bool exclusive = false;
};

// The modes fopen takes: r, w or a, then each of + b t x at most once, not b with t, x with w only.
Mode parse(const std::string& text)
{
    Mode mode;
    if (text.empty() || (text[0] != 'r' && text[0] != 'w' && text[0] != 'a'))
    {
        return mode;
    }
    mode.kind = text[0];
    for (std::size_t i = 1; i < text.size(); ++i)
    {
        bool* flag = text[i] == '+'   ? &mode.plus
                     : text[i] == 'b' ? &mode.binary
                     : text[i] == 't' ? &mode.textual
                     : text[i] == 'x' ? &mode.exclusive
                                      : nullptr;
        if (flag == nullptr || *flag)
        {
            return mode;
        }
        *flag = true;
    }
    mode.valid = !(mode.binary && mode.textual) && (!mode.exclusive || mode.kind == 'w');
    return mode;
}

std::string modeText(Input& input, uint8 selector)
{
    if ((selector & 0x80) != 0)
    {
        std::string text;
        for (int i = 0; i < 6; ++i)
        {
            const char c = static_cast<char>(input.byte());
            if (c == '\0')
            {
                break;
            }
            text += c;
        }
        return text;
    }
    std::string text(1, "rwar"[selector & 3]);
    std::string flags;
    if ((selector & 4) != 0)
    {
        flags += '+';
    }
    const char extra = "\0btx"[(selector >> 3) & 3];
    if (extra != '\0')
    {
        flags += extra;
    }
    if ((selector & 0x20) != 0)
    {
        std::reverse(flags.begin(), flags.end());
    }
    return text + flags;
}

std::string nativeBytes()
{
    std::string bytes;
    FILE* file = std::fopen(scratch().native.c_str(), "rb");
    check(file != nullptr);
    char block[4096];
    std::size_t got;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0)
    {
        bytes.append(block, got);
    }
    std::fclose(file);
    return bytes;
}

void writeNative(const std::string& bytes)
{
    FILE* file = std::fopen(scratch().native.c_str(), "wb");
    check(file != nullptr);
    check(std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size());
    check(std::fclose(file) == 0);
}

// The file as the calls so far have left it, applied one by one without any buffer.
class Model
{
public:
    Model(const std::string& content, const Mode& mode)
        : bytes(content), mRead(mode.kind == 'r' || mode.plus), mWrite(mode.kind != 'r' || mode.plus),
          mAppend(mode.kind == 'a'), mText(!mode.binary)
    {
        if (mode.kind == 'w')
        {
            bytes.clear();
        }
        if (mode.kind == 'a' && mode.plus && mText && !bytes.empty() && bytes.back() == CTRL_Z)
        {
            bytes.pop_back();
        }
    }

    std::size_t write(const std::string& in)
    {
        if (in.empty())
        {
            return 0;
        }
        if (!canWrite())
        {
            return 0;
        }
        std::string out;
        for (char c : in)
        {
            if (mText && c == '\n')
            {
                out += '\r';
            }
            out += c;
        }
        std::size_t at = mAppend ? bytes.size() : tell();
        mPushed = -1;
        if (at > bytes.size())
        {
            bytes.resize(at, '\0');
        }
        bytes.replace(at, std::min(out.size(), bytes.size() - at), out);
        mPosition = at + out.size();
        return in.size();
    }

    // One character as a read delivers it, or -1 at the end (which sets the indicator).
    int next()
    {
        if (mPushed >= 0)
        {
            const int c = mPushed;
            mPushed = -1;
            return c;
        }
        if (mPosition >= bytes.size() || (mText && bytes[mPosition] == CTRL_Z))
        {
            eof = true;
            return -1;
        }
        char c = bytes[mPosition++];
        if (mText && c == '\r' && mPosition < bytes.size() && bytes[mPosition] == '\n')
        {
            c = bytes[mPosition++];
        }
        return static_cast<uint8>(c);
    }

    // A call the mode does not allow sets the error indicator.
    bool canRead()
    {
        error = error || !mRead;
        return mRead;
    }

    bool canWrite()
    {
        error = error || !mWrite;
        return mWrite;
    }

    std::string read(std::size_t count)
    {
        std::string out;
        if (count == 0 || !canRead())
        {
            return out;
        }
        while (out.size() < count)
        {
            const int c = next();
            if (c < 0)
            {
                break;
            }
            out += static_cast<char>(c);
        }
        return out;
    }

    int unread(int byte)
    {
        if (byte == -1 || mPushed >= 0 || !canRead())
        {
            return -1;
        }
        mPushed = byte & 0xFF;
        eof = false;
        return mPushed;
    }

    // Null (false) when nothing came before the end with room for more than the terminator.
    bool readLine(int size, std::string& line)
    {
        line.clear();
        if (size <= 0)
        {
            return false;
        }
        while (static_cast<int>(line.size()) < size - 1)
        {
            if (!canRead())
            {
                return false;
            }
            const int c = next();
            if (c < 0)
            {
                break;
            }
            line += static_cast<char>(c);
            if (c == '\n')
            {
                break;
            }
        }
        return !(line.empty() && size > 1);
    }

    bool seek(sint64 offset, int origin)
    {
        const sint64 base = origin == 0 ? 0 : origin == 1 ? tell() : static_cast<sint64>(bytes.size());
        if (base + offset < 0)
        {
            return false;
        }
        mPosition = static_cast<std::size_t>(base + offset);
        mPushed = -1;
        eof = false;
        return true;
    }

    std::size_t tell() const { return mPushed >= 0 && mPosition > 0 ? mPosition - 1 : mPosition; }

    std::string bytes;
    bool eof = false;
    bool error = false;

private:
    bool mRead;
    bool mWrite;
    bool mAppend;
    bool mText;
    std::size_t mPosition = 0;
    int mPushed = -1;
};

void checkSame(StdFile& file, const Model& model)
{
    check(file.eof() == model.eof);
    check(file.error() == model.error);
}

// Another open of the same file, as a second stream of the process would make it.
void checkFileHolds(const std::string& expected)
{
    std::unique_ptr<StdFile> reader = StdFile::open(scratch().library.c_str(), "rb");
    check(reader != nullptr);
    std::string got(expected.size() + 1, '\0');
    check(reader->read(&got[0], got.size()) == expected.size());
    got.resize(expected.size());
    check(got == expected);
    check(reader->close());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    Input input(data, size);
    const std::string modeString = modeText(input, input.byte());
    const uint8 setup = input.byte();
    const std::string initial = input.bytes(input.byte());
    const bool exists = (setup & 1) != 0;
    const bool readOnly = exists && (setup & 2) != 0;
    const bool folder = (setup & 4) != 0;

    ::chmod(scratch().native.c_str(), 0600);
    ::unlink(scratch().native.c_str());
    if (exists)
    {
        writeNative(initial);
        check(::chmod(scratch().native.c_str(), readOnly ? 0400 : 0600) == 0);
    }

    const Mode mode = parse(modeString);
    const char* path = folder ? scratch().libraryFolder.c_str() : scratch().library.c_str();
    std::unique_ptr<StdFile> file = StdFile::open(path, modeString.c_str());
    const bool writes = mode.kind != 'r' || mode.plus;
    const bool opens =
        mode.valid && !folder && (exists || mode.kind != 'r') && !(exists && mode.exclusive) && !(readOnly && writes);
    check((file != nullptr) == opens);
    if (file == nullptr)
    {
        // Refused before anything changed.
        struct stat info;
        check((::stat(scratch().native.c_str(), &info) == 0) == exists);
        if (exists)
        {
            check(nativeBytes() == initial);
        }
        return 0;
    }
    Model model(exists ? initial : std::string(), mode);
    check(file->tell() == 0);

    std::string buffer(9001, '\0');
    for (int step = 0; step < MAX_STEPS && !input.done(); ++step)
    {
        const uint8 operation = input.byte();
        switch (operation % 12)
        {
        case 0:
        {
            const std::string bytes = input.bytes(input.byte());
            check(file->write(bytes.data(), bytes.size()) == model.write(bytes));
            break;
        }
        case 1:
        {
            std::string text = input.bytes(input.byte());
            text = text.substr(0, text.find('\0'));
            // An empty text writes nothing, but still needs a mode that writes.
            const bool expected = text.empty() ? model.canWrite() : model.write(text) == text.size();
            check(file->writeText(text.c_str()) == expected);
            break;
        }
        case 2:
        {
            std::string text = input.bytes(input.byte());
            text = text.substr(0, text.find('\0'));
            const int number = static_cast<sint8>(input.byte());
            const std::string formatted = std::to_string(number) + "|" + text;
            sint32 expected = static_cast<sint32>(formatted.size());
            if (model.write(formatted) != formatted.size())
            {
                expected = -1;
            }
            check(file->print("%d|%s", number, text.c_str()) == expected);
            break;
        }
        case 3:
        {
            const std::size_t count = static_cast<uint16>(input.word()) % 9001;
            const std::string expected = model.read(count);
            check(file->read(&buffer[0], count) == expected.size());
            check(buffer.compare(0, expected.size(), expected) == 0);
            break;
        }
        case 4:
        {
            const std::string expected = model.read(1);
            check(file->readByte() == (expected.empty() ? StdFile::END_OF_FILE : static_cast<uint8>(expected[0])));
            break;
        }
        case 5:
        {
            // Mostly bytes, now and then the end-of-file value or one out of range.
            const uint8 which = input.byte();
            const sint32 byte = which == 0xFF ? StdFile::END_OF_FILE : which == 0xFE ? 0x141 : which;
            check(file->unreadByte(byte) == model.unread(byte));
            break;
        }
        case 6:
        {
            const sint32 lineSize = static_cast<sint32>(input.byte()) - 2;
            std::string expected;
            const bool any = model.readLine(lineSize, expected);
            char* line = file->readLine(&buffer[0], lineSize);
            check((line != nullptr) == any);
            if (any)
            {
                check(line == &buffer[0] && std::strlen(line) <= expected.size());
                check(std::string(line, expected.size()) == expected && line[expected.size()] == '\0');
            }
            break;
        }
        case 7:
        {
            const sint64 offset = input.word();
            const int origin = input.byte() % 3;
            const bool expected = model.seek(offset, origin);
            check(file->seek(offset, static_cast<StdFile::SeekOrigin>(origin)) == expected);
            break;
        }
        case 8:
            check(file->tell() == static_cast<sint64>(model.tell()));
            break;
        case 9:
            check(file->getSize() == static_cast<sint64>(model.bytes.size()));
            break;
        case 10:
            check(file->flush());
            checkFileHolds(model.bytes);
            break;
        default:
            file->clearError();
            model.eof = false;
            model.error = false;
            break;
        }
        checkSame(*file, model);
    }
    check(file->close());
    check(nativeBytes() == model.bytes);
    check(!file->close()); // closed once only
    return 0;
}
