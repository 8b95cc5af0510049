#include "qelFileOutputStream.h"

#include "qelException.h"
#include "qelPlatformFs.h"

namespace QELLIB
{
using platform::fs::StdFile;

qelFileOutputStream::qelFileOutputStream(const char* path) : mCount(0)
{
    if (path != nullptr)
    {
        mFile = StdFile::open(path, "wb");
    }
    if (!mFile)
    {
        throw qelException("Unable to create file output stream!", ".\\qelFileOutputStream", 26);
    }
}

qelFileOutputStream::~qelFileOutputStream()
{
    close();
}

void qelFileOutputStream::addWritten(uint32 written)
{
    mCount = written > MAX_UINT32 - mCount ? MAX_UINT32 : mCount + written;
}

uint32 qelFileOutputStream::size()
{
    return mCount;
}

uint32 qelFileOutputStream::available()
{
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
    uint32 written = static_cast<uint32>(mFile->write(&value, 1));
    addWritten(written);
    return written;
}
} // namespace QELLIB
