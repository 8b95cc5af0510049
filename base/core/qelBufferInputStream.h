#pragma once
// Reads a caller's bytes. The stream never owns, allocates or frees them: the caller's buffer must
// outlive it. Copies read the same bytes, each from its own position.

#include "qelInputStream.h"
#include "qelTypes.h"

namespace QELLIB
{
namespace internal
{
struct BufferStreamBytes;
}

class QEL_API qelBufferInputStream : public qelInputStream
{
public:
    // A null buffer gives a stream that is closed from the start.
    qelBufferInputStream(const uint8* buffer, uint32 size);
    qelBufferInputStream(const qelBufferInputStream& other);
    qelBufferInputStream& operator=(const qelBufferInputStream& other);
    ~qelBufferInputStream() override;

    uint32 size() override;
    // Forgets the caller's bytes; size and position stay.
    void close() override;
    bool isClosed() override;
    // A null destination reads nothing.
    uint32 read(uint8* buffer, uint32 count) override;
    uint8 read() override;
    uint32 skip(uint32 count) override;
private:
    friend class qelStreamUtils;          // copies between two buffer streams without a detour
    friend struct internal::BufferStreamBytes; // the hash functions read the bytes in place

    const uint8* mBuffer; // null when closed
    uint32 mSize;
    uint32 mPosition;
};
} // namespace QELLIB
