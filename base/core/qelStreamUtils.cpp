#include "qelStreamUtils.h"

#include "qelBufferInputStream.h"
#include "qelBufferOutputStream.h"
#include "qelInputStream.h"
#include "qelOutputStream.h"
#include "internal/qelExactClass.h"

#include <algorithm>
#include <cstring>

namespace QELLIB
{
namespace
{
constexpr uint32 CHUNK_SIZE = 10240;
}

qelStreamUtils::~qelStreamUtils()
{
}

bool qelStreamUtils::copyStream(qelInputStream* input, qelOutputStream* output)
{
    if (input == nullptr || output == nullptr)
    {
        return false;
    }
    // Only the exact classes: a derived stream's own read or write must be called.
    if (rtti::isExactly<qelBufferInputStream>(*input) && rtti::isExactly<qelBufferOutputStream>(*output))
    {
        return copyBuffers(static_cast<qelBufferInputStream&>(*input), static_cast<qelBufferOutputStream&>(*output));
    }
    uint8 chunk[CHUNK_SIZE];
    while (input->size() != 0)
    {
        uint32 got = input->read(chunk, CHUNK_SIZE);
        // Nothing read while bytes are reported would loop for ever; more than asked is a broken
        // stream whose count cannot be trusted.
        if (got == 0 || got > CHUNK_SIZE)
        {
            return false;
        }
        if (output->write(chunk, got) != got)
        {
            return false;
        }
    }
    return true;
}

// The loop above with the buffer streams' read and write written out. Each chunk is taken whole
// before any of it is written (memmove), so even overlapping buffers end as they would through
// the chunk, and the positions end where the loop leaves them.
bool qelStreamUtils::copyBuffers(qelBufferInputStream& input, qelBufferOutputStream& output)
{
    while (input.mBuffer != nullptr && input.mPosition != input.mSize)
    {
        uint32 got = std::min(CHUNK_SIZE, input.mSize - input.mPosition);
        const uint8* from = input.mBuffer + input.mPosition;
        input.mPosition += got;
        uint32 written = output.mBuffer == nullptr ? 0 : std::min(got, output.mCapacity - output.mPosition);
        if (written != 0)
        {
            std::memmove(output.mBuffer + output.mPosition, from, written);
            output.mPosition += written;
        }
        if (written != got)
        {
            return false;
        }
    }
    return true;
}
} // namespace QELLIB
