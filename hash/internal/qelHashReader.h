#pragma once
// The read loop every hash() shares: while the input reports bytes left, read and hand over what
// arrived. Reads ask for up to 64 KiB (one buffer per call, on the heap: a hash may run on a
// thread with a small stack; 64 bytes on the stack if that allocation fails). A count above the
// request is clamped to it and the first empty read ends the loop, whatever size() says.

#include "qelInputStream.h"
#include "qelTypes.h"

#include <cstddef>
#include <memory>
#include <new>

namespace QELLIB
{
namespace hash
{
namespace internal
{
constexpr uint32 READ_SIZE = 64 * 1024;

template <class Consume>
void readToEnd(qelInputStream& input, Consume&& consume)
{
    uint8 fallback[64];
    std::unique_ptr<uint8[]> heap(new (std::nothrow) uint8[READ_SIZE]);
    uint8* buffer = heap ? heap.get() : fallback;
    const uint32 request = heap ? READ_SIZE : static_cast<uint32>(sizeof(fallback));
    while (input.size() > 0)
    {
        uint32 delivered = input.read(buffer, request);
        if (delivered == 0)
        {
            break;
        }
        if (delivered > request)
        {
            delivered = request;
        }
        consume(static_cast<const uint8*>(buffer), static_cast<size_t>(delivered));
    }
}
} // namespace internal
} // namespace hash
} // namespace QELLIB
