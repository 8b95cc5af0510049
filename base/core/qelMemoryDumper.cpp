#include "qelMemoryDumper.h"

#include "internal/qelDumperCore.h"

namespace QELLIB
{
qelMemoryDumper::qelMemoryDumper()
{
}

qelMemoryDumper::qelMemoryDumper(const qelMemoryDumper& other) : qelIDumper(other), mBuffer(other.mBuffer)
{
}

qelMemoryDumper& qelMemoryDumper::operator=(const qelMemoryDumper& other)
{
    mBuffer = other.mBuffer;
    return *this;
}

qelMemoryDumper::~qelMemoryDumper()
{
}

const qelMemoryBuffer& qelMemoryDumper::getBuffer() const
{
    return mBuffer;
}

qelMemoryBuffer& qelMemoryDumper::getBuffer()
{
    return mBuffer;
}

// Through a piece of its own, so a dump of this dumper's own buffer reads its bytes before the
// append reallocates them.
void qelMemoryDumper::append(const void* data, uint32 size)
{
    if ((data == nullptr && size > 0) || size > MAX_UINT32 - mBuffer.getSize())
    {
        return; // nothing to read, or past what a 32-bit size holds
    }
    qelMemoryBuffer piece;
    if (piece.set(static_cast<const uint8*>(data), size))
    {
        mBuffer.add(piece);
    }
}

QEL_DUMPER_OPERATIONS(qelMemoryDumper, append)
} // namespace QELLIB
