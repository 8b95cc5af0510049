/*
 * Hands out a file's lines read block by block. next asks lineEnd for the end of the line at
 * mBegin and calls refill until one is found or the file ends, then steps mBegin past that end
 * byte. refill moves the unread rest to the block's start, doubling the block first when the rest
 * fills more than half of it.
 */
#include "internal/qelIniLineReader.h"

#include "qelPlatformFs.h"

#include <cstring>
#include <utility>

namespace QELLIB
{
namespace config
{
namespace internal
{
IniLineReader::IniLineReader(platform::fs::StdFile& in) : mIn(in), mBlock(new char[BLOCK + 1])
{
}

bool IniLineReader::next(char*& line, size_t& length)
{
    char* end = lineEnd();
    while (end == nullptr)
    {
        if (mEnded)
        {
            return false;
        }
        refill();
        end = lineEnd();
    }
    line = mBlock.get() + mBegin;
    length = static_cast<size_t>(end - line);
    mBegin += length + 1;
    // mBegin has already stepped past the full line, so a NUL only shortens what the caller sees.
    const char* nul = static_cast<const char*>(std::memchr(line, '\0', length));
    if (nul != nullptr)
    {
        length = static_cast<size_t>(nul - line);
    }
    return true;
}

char* IniLineReader::lineEnd() const
{
    if (mBegin >= mEnd)
    {
        return nullptr;
    }
    char* lineFeed = static_cast<char*>(std::memchr(mBlock.get() + mBegin, '\n', mEnd - mBegin));
    return lineFeed == nullptr && mEnded ? mBlock.get() + mEnd : lineFeed;
}

void IniLineReader::refill()
{
    const size_t rest = mEnd - mBegin;
    // With a 64 KiB block, a 40 KiB rest doubles it to 128 KiB.
    if (rest > mCapacity / 2)
    {
        std::unique_ptr<char[]> larger(new char[2 * mCapacity + 1]);
        std::memcpy(larger.get(), mBlock.get() + mBegin, rest);
        mBlock = std::move(larger);
        mCapacity *= 2;
    }
    else if (mBegin > 0)
    {
        std::memmove(mBlock.get(), mBlock.get() + mBegin, rest);
    }
    mBegin = 0;
    mEnd = rest;
    // A read error ends the file as well.
    const size_t wanted = mCapacity - mEnd;
    const size_t got = mIn.read(mBlock.get() + mEnd, wanted);
    mEnd += got;
    mEnded = got < wanted;
}
} // namespace internal
} // namespace config
} // namespace QELLIB
