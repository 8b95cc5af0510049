#pragma once
// The bytes of a buffer stream, for the library's own readers that can use them in place.

#include "qelBufferInputStream.h"

namespace QELLIB
{
namespace internal
{
struct BufferStreamBytes
{
    // The size() bytes not yet read, in place; null when closed. The position stays.
    static const uint8* unread(const qelBufferInputStream& stream)
    {
        return stream.mBuffer == nullptr ? nullptr : stream.mBuffer + stream.mPosition;
    }
};
} // namespace internal
} // namespace QELLIB
