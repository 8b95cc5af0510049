/*
 * Wraps a binary-mode file whose length is measured once in the constructor, by seeking to the end
 * and back. size and skip then compare against that fixed mSize. mPosition mirrors the file cursor
 * while reads complete in full. A short read, the end of the file or a failed seek sets it to -1,
 * after which bytesLeft asks the file with tell and caches the answer again.
 */
#include "qelFileInputStream.h"

#include "qelException.h"
#include "qelPlatformFs.h"
#include "qelPlatformThread.h"

#include <algorithm>

namespace QELLIB
{
using platform::fs::StdFile;

namespace
{
constexpr const char* SOURCE = ".\\qelFileInputStream";
constexpr uint32 LINE_UNABLE_TO_CREATE = 24;
} // namespace

qelFileInputStream::qelFileInputStream(const char* path) : mSize(0), mPosition(0)
{
    if (path != nullptr)
    {
        mFile = StdFile::open(path, "rb");
    }
    // Measured with 64-bit offsets so that a larger file is refused rather than cut silently.
    sint64 end = -1;
    // If either the seek or tell fails, end stays -1, and the check below turns that into the
    // exception.
    if (mFile && mFile->seek(0, StdFile::SeekOrigin::End))
    {
        end = mFile->tell();
    }
    // Short-circuiting means the rewind runs only when end is in range, which also implies mFile
    // is open. A failed rewind is refused too, because reads would otherwise start at the end of
    // the file.
    if (end < 0 || end > static_cast<sint64>(MAX_UINT32) || !mFile->seek(0, StdFile::SeekOrigin::Begin))
    {
        // The file is released before the throw because no destructor runs for an object whose
        // constructor threw.
        mFile.reset();
        throw qelException("Unable to create file input stream!", SOURCE, LINE_UNABLE_TO_CREATE);
    }
    mSize = static_cast<uint32>(end);
}

qelFileInputStream::~qelFileInputStream()
{
    platform::thread::ForcedEndHeldOff heldOff;
    close();
}

uint32 qelFileInputStream::bytesLeft(sint64& position)
{
    // Example: with mSize 100 and a cached position of 30, the result is 70. When the cache is -1,
    // tell supplies the position, and that value is cached again.
    position = mPosition >= 0 ? mPosition : mFile->tell();
    mPosition = position;
    // A tell failure (-1) and a position at or past the measured size both yield 0.
    if (position < 0 || position >= static_cast<sint64>(mSize))
    {
        return 0;
    }
    return mSize - static_cast<uint32>(position);
}

uint32 qelFileInputStream::size()
{
    if (!mFile)
    {
        return 0;
    }
    sint64 position;
    return bytesLeft(position);
}

void qelFileInputStream::close()
{
    if (mFile)
    {
        mFile->close();
        mFile.reset();
    }
}

bool qelFileInputStream::isClosed()
{
    return !mFile;
}

uint32 qelFileInputStream::read(uint8* buffer, uint32 count)
{
    if (!mFile)
    {
        return 0;
    }
    const uint32 delivered = static_cast<uint32>(mFile->read(buffer, count));
    // Only a complete read advances the cached position, so any shorter delivery forces the next
    // query back to tell.
    if (mPosition >= 0 && delivered == count)
    {
        mPosition += delivered;
    }
    else
    {
        mPosition = -1;
    }
    return delivered;
}

uint8 qelFileInputStream::read()
{
    if (!mFile)
    {
        return 0;
    }
    sint32 byte = mFile->readByte();
    if (mPosition >= 0 && byte != StdFile::END_OF_FILE)
    {
        ++mPosition;
    }
    else
    {
        mPosition = -1;
    }
    return byte == StdFile::END_OF_FILE ? 0 : static_cast<uint8>(byte);
}

uint32 qelFileInputStream::skip(uint32 count)
{
    if (!mFile)
    {
        return 0;
    }
    sint64 position;
    // The skip is clamped to the bytes left, so the target never passes mSize. When the position
    // is unknown and tell fails, bytesLeft gives 0 and position -1, and the check below returns 0.
    uint32 skipped = std::min(count, bytesLeft(position));
    // position + skipped is at most mSize and is computed in 64 bits. Example: position 90, mSize
    // 100 and count 50 give skipped 10 and a seek to 100.
    if (position < 0 || !mFile->seek(position + skipped, StdFile::SeekOrigin::Begin))
    {
        // After a failed seek the cursor is unknown, so the cache is dropped and nothing is
        // reported as skipped.
        mPosition = -1;
        return 0;
    }
    mPosition = position + skipped;
    return skipped;
}
} // namespace QELLIB
