#pragma once
// The read loop every hash() shares: while the input reports bytes left, read and hand over what
// arrived. A plain qelBufferInputStream hands over its unread bytes in place, in one piece, and is
// then skipped to its end: no copy. Any other stream is read straight into a page-aligned block of
// READ_SIZE or what size() first reports if less (a hash may run on a thread with a small stack;
// 64 bytes on the stack if no block can be had). The block is the thread's own, kept from one call
// to the next; a call made while another on the same thread holds it (a stream whose read hashes
// another input) takes one of its own for the call. A count above the request is clamped to it and
// the first empty read ends the loop, whatever size() says.

#include "qelBufferInputStream.h"
#include "qelInputStream.h"
#include "qelTypes.h"
#include "internal/qelBufferStreamBytes.h"
#include "internal/qelExactClass.h"

#include <cstddef>

namespace QELLIB
{
namespace hash
{
namespace internal
{
// Large enough that the system's read costs little beside its copy from the page cache (blocks of
// 64 KiB take a third longer), small enough that the block is still in the core's cache when the
// hash goes over it.
constexpr uint32 READ_SIZE = 256 * 1024;
constexpr uint32 READ_ALIGNMENT = 4096;

// A read block of at least the size asked for, held for one call. Taking a fresh block per call
// cost a mapping and its page faults every time (glibc maps blocks this large and unmaps them on
// free); one of 64 KiB from the heap would avoid the mapping but still fault its pages in again
// after the heap is trimmed, and makes large files a third slower to read. So each thread keeps its
// block, grown to the largest size it was asked for, and frees it when the thread ends.
class ReadBlock
{
public:
    explicit ReadBlock(uint32 size);
    ~ReadBlock();
    ReadBlock(const ReadBlock&) = delete;
    ReadBlock& operator=(const ReadBlock&) = delete;

    // Null when no memory could be had.
    uint8* data() const { return mData; }

private:
    uint8* mData = nullptr;
    bool mKept = false;
};

template <class Consume>
void readToEnd(qelInputStream& input, Consume&& consume)
{
    // Only the exact class: a subclass may deliver other bytes than the ones it was given.
    if (rtti::isExactly<qelBufferInputStream>(input))
    {
        qelBufferInputStream& memory = static_cast<qelBufferInputStream&>(input);
        const uint32 left = memory.size();
        const uint8* bytes = QELLIB::internal::BufferStreamBytes::unread(memory);
        if (left > 0 && bytes != nullptr)
        {
            consume(bytes, static_cast<size_t>(left));
            memory.skip(left);
        }
        return;
    }
    uint32 left = input.size();
    if (left == 0)
    {
        return;
    }
    // No larger than the input says it holds: a small file costs no large block.
    const uint32 blockSize =
        left >= READ_SIZE ? READ_SIZE : (left + (READ_ALIGNMENT - 1)) / READ_ALIGNMENT * READ_ALIGNMENT;
    uint8 fallback[64];
    const ReadBlock block(blockSize);
    uint8* buffer = block.data() != nullptr ? block.data() : fallback;
    const uint32 request = block.data() != nullptr ? blockSize : static_cast<uint32>(sizeof(fallback));
    for (; left > 0; left = input.size())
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
