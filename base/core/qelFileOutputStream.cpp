/*
 * Opens the target with "wb" in the constructor and throws when no file comes back. Each write
 * afterwards adds the byte count the runtime reported to mCount through the saturating addWritten.
 * mCount is never reset, so size() still reports it after close. Both write overloads share the
 * same closed check and the same counting.
 */
#include "qelFileOutputStream.h"

#include "qelException.h"
#include "qelPlatformFs.h"
#include "qelPlatformThread.h"

namespace QELLIB
{
using platform::fs::StdFile;

namespace
{
constexpr const char* SOURCE = ".\\qelFileOutputStream";
constexpr uint32 LINE_UNABLE_TO_CREATE = 26;
} // namespace

qelFileOutputStream::qelFileOutputStream(const char* path) : mCount(0)
{
    if (path != nullptr)
    {
        mFile = StdFile::open(path, "wb");
    }
    if (!mFile)
    {
        throw qelException("Unable to create file output stream!", SOURCE, LINE_UNABLE_TO_CREATE);
    }
}

qelFileOutputStream::~qelFileOutputStream()
{
    platform::thread::ForcedEndHeldOff heldOff;
    close();
}

void qelFileOutputStream::addWritten(uint32 written)
{
    // Comparing written with the headroom left avoids the wrap. Example: mCount 4294967290 plus 10
    // gives 4294967295, not 4.
    mCount = written > MAX_UINT32 - mCount ? MAX_UINT32 : mCount + written;
}

uint32 qelFileOutputStream::size()
{
    return mCount;
}

uint32 qelFileOutputStream::available()
{
    // No limit is tracked for a file, so the largest uint32 is reported.
    return MAX_UINT32;
}

void qelFileOutputStream::close()
{
    if (mFile)
    {
        mFile->close();
        mFile.reset();
    }
}

bool qelFileOutputStream::isClosed()
{
    return !mFile;
}

void qelFileOutputStream::flush()
{
    if (mFile)
    {
        mFile->flush();
    }
}

uint32 qelFileOutputStream::write(const uint8* buffer, uint32 count)
{
    if (!mFile)
    {
        return 0;
    }
    uint32 written = static_cast<uint32>(mFile->write(buffer, count));
    addWritten(written);
    return written;
}

uint32 qelFileOutputStream::write(uint8 value)
{
    if (!mFile)
    {
        return 0;
    }
    // Writes through the buffer form with a one-byte count, so the runtime's report is 0 or 1.
    uint32 written = static_cast<uint32>(mFile->write(&value, 1));
    addWritten(written);
    return written;
}
} // namespace QELLIB
