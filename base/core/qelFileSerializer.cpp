/*
 * Keeps its own read and write offsets over one file handle, which openFile (re)opens from both
 * the constructor and clearData. serializeData and deserializeData share one path: they check the
 * mode with isOperationAllowed, refuse a transfer that would overflow their uint32 offset, and
 * place the cursor with positionCursorForOperation. Only then do they transfer and advance their
 * offset by the count the runtime reported. mLastOperation records which offset the file cursor
 * matches, so a seek happens only when the direction switches. openFile resets it to Serialize
 * because a freshly opened cursor sits at 0, where the write offset starts.
 */
#include "qelFileSerializer.h"

#include "qelException.h"
#include "qelPlatformFs.h"
#include "qelPlatformThread.h"

namespace QELLIB
{
QEL_ENUM_CLASS_IMPL(qelFileSerializer::FileMode, QEL_FILE_SERIALIZER_MODE_ROWS)
QEL_ENUM_CLASS_IMPL(qelFileSerializer::Operation, QEL_FILE_SERIALIZER_OPERATION_ROWS)

using platform::fs::StdFile;

namespace
{
constexpr const char* SOURCE = ".\\qelFileSerializer";

constexpr uint32 LINE_UNSUPPORTED_MODE = 128;
constexpr uint32 LINE_UNABLE_TO_CREATE = 134;
constexpr uint32 LINE_UNKNOWN_OPERATION_POSITION = 174;
constexpr uint32 LINE_UNKNOWN_OPERATION_ALLOWED = 196;
constexpr uint32 LINE_SERIALIZE_NOT_ALLOWED = 261;
constexpr uint32 LINE_DESERIALIZE_NOT_ALLOWED = 278;
} // namespace

qelFileSerializer::qelFileSerializer(const char* path, qelFileSerializer::FileMode mode)
    : mPath(path), mWritePosition(0), mReadPosition(0), mLastOperation(Operation::Serialize), mMode(mode)
{
    // Runs in the body, after every member, mMode and mPath included, has been initialised.
    openFile();
}

qelFileSerializer::~qelFileSerializer()
{
    platform::thread::ForcedEndHeldOff heldOff;
    closeFile();
}

const char* qelFileSerializer::getFilePath() const
{
    return mPath.c_str();
}

void qelFileSerializer::closeFile()
{
    if (mFile)
    {
        mFile->close();
        mFile.reset();
    }
}

void qelFileSerializer::flushFile()
{
    if (mFile)
    {
        mFile->flush();
    }
}

uint32 qelFileSerializer::getSize() const
{
    if (!mFile)
    {
        return 0;
    }
    // The length of the open file with its buffered writes; the cursor does not move.
    sint64 size = mFile->getSize();
    if (size <= 0)
    {
        return 0;
    }
    // The clamp makes a file over 4294967295 bytes report that maximum rather than its low 32
    // bits.
    return size > static_cast<sint64>(MAX_UINT32) ? MAX_UINT32 : static_cast<uint32>(size);
}

uint32 qelFileSerializer::getRemainingSize() const
{
    uint32 size = getSize();
    // Example: size 100 and read position 40 give 60. A read position of 120 gives 0 rather than
    // wrapping.
    return mReadPosition >= size ? 0 : size - mReadPosition;
}

void qelFileSerializer::clearData()
{
    // Reopening first means a throw leaves both positions unchanged. "wb" and "wb+" truncate the
    // file, while "rb" starts over at its beginning.
    openFile();
    mWritePosition = 0;
    mReadPosition = 0;
}

void qelFileSerializer::loadData(const uint8* data, uint32 size)
{
    clearData();
    // For non-null data with size above 0, copyBuffer runs clearData a second time before writing.
    // Null or empty data leaves the file just as the first clearData left it.
    copyBuffer(data, size);
}

bool qelFileSerializer::copyBuffer(const uint8* data, uint32 size)
{
    if (data == nullptr || size == 0)
    {
        return false;
    }
    clearData();
    serializeData(data, size);
    return true;
}

void qelFileSerializer::openFile()
{
    // Any open handle is closed first, so each reopen replaces the previous handle.
    closeFile();
    const char* openMode = nullptr;
    switch (mMode.getValue())
    {
    case FileMode::Read:
        openMode = "rb";
        break;
    case FileMode::Write:
        openMode = "wb";
        break;
    case FileMode::ReadAndWrite:
        openMode = "wb+";
        break;
    default:
        // This is reached after closeFile, so from clearData an unsupported mode also leaves the
        // serializer closed.
        throw qelException("Unsupported file mode", SOURCE, LINE_UNSUPPORTED_MODE);
    }
    // The stand-in refuses folders, which Linux would open for reading.
    mFile = StdFile::open(mPath.c_str(), openMode);
    if (!mFile)
    {
        throw qelException("Unable to create file for serializer", SOURCE, LINE_UNABLE_TO_CREATE);
    }
    // The new cursor is at 0, matching the write offset the callers start from, so the first write
    // needs no seek.
    mLastOperation = Operation::Serialize;
}

bool qelFileSerializer::positionCursorForOperation(Operation operation)
{
    // Callers run isOperationAllowed first, which already refuses a closed serializer. When the
    // direction repeats, the cursor already sits at that direction's offset.
    if (!mFile || operation.getValue() == mLastOperation.getValue())
    {
        return true;
    }
    // The seek is also the repositioning the runtime needs between writing and reading.
    switch (operation.getValue())
    {
    case Operation::Serialize:
        // Example: after 10 bytes written and 4 read, the next write seeks back to 10, and a later
        // read seeks to 4.
        return mFile->seek(mWritePosition, StdFile::SeekOrigin::Begin);
    case Operation::Deserialize:
        return mFile->seek(mReadPosition, StdFile::SeekOrigin::Begin);
    default:
        throw qelException("Unknown operation", SOURCE, LINE_UNKNOWN_OPERATION_POSITION);
    }
}

bool qelFileSerializer::isOperationAllowed(Operation operation)
{
    if (!mFile)
    {
        return false;
    }
    switch (operation.getValue())
    {
    case Operation::Serialize:
        // Read mode refuses writes here, and Write mode refuses reads in the case below.
        return mMode == FileMode::Write || mMode == FileMode::ReadAndWrite;
    case Operation::Deserialize:
        return mMode == FileMode::Read || mMode == FileMode::ReadAndWrite;
    default:
        throw qelException("Unknown operation", SOURCE, LINE_UNKNOWN_OPERATION_ALLOWED);
    }
}

void qelFileSerializer::serializeData(const void* data, uint32 size)
{
    // A position past 4294967295 would wrap: refuse before anything moves.
    if (!isOperationAllowed(Operation::Serialize) || size > MAX_UINT32 - mWritePosition ||
        !positionCursorForOperation(Operation::Serialize))
    {
        throw qelException("Operation not allowed on serializer", SOURCE, LINE_SERIALIZE_NOT_ALLOWED);
    }
    // A size of 0 skips the runtime call but still records Serialize, which matches the cursor
    // just placed.
    size_t written = size > 0 ? mFile->write(data, size) : 0;
    // The offset follows what the runtime reported, so after a short write it still matches the
    // file's cursor.
    mWritePosition += static_cast<uint32>(written);
    mLastOperation = Operation::Serialize;
}

void qelFileSerializer::deserializeData(void* data, uint32 size)
{
    // Same overflow guard as the write path: at read position 4294967290, a request for 10 bytes
    // is refused before any seek.
    if (!isOperationAllowed(Operation::Deserialize) || size > MAX_UINT32 - mReadPosition ||
        !positionCursorForOperation(Operation::Deserialize))
    {
        throw qelException("Operation not allowed on serializer", SOURCE, LINE_DESERIALIZE_NOT_ALLOWED);
    }
    // A short read is no error: the rest of data keeps what it held.
    size_t got = size > 0 ? mFile->read(data, size) : 0;
    mReadPosition += static_cast<uint32>(got);
    // Recorded so that the next write knows the cursor sits at the read offset and must seek.
    mLastOperation = Operation::Deserialize;
}
} // namespace QELLIB
