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
    // The same bytes, size and position, open or closed as other is.
    qelBufferInputStream(const qelBufferInputStream& other);
    // Takes other's bytes, size and position; returns this stream.
    qelBufferInputStream& operator=(const qelBufferInputStream& other);
    // Closes; the caller's bytes stay as they are.
    ~qelBufferInputStream() override;

    // The bytes from the position to the end; 0 when closed.
    uint32 size() override;
    // Forgets the caller's bytes; size and position stay.
    void close() override;
    // True after close() or for a null buffer.
    bool isClosed() override;
    // A null destination reads nothing. The destination may overlap the caller's bytes.
    uint32 read(uint8* buffer, uint32 count) override;
    // The byte at the position, then one on; 0 when closed or at the end.
    uint8 read() override;
    // Moves the position on by up to count, never past the end; the number skipped, 0 when closed.
    uint32 skip(uint32 count) override;
private:
    friend class qelStreamUtils;          // copies between two buffer streams without a detour
    friend struct internal::BufferStreamBytes; // the hash functions read the bytes in place

    const uint8* mBuffer; // null when closed
    uint32 mSize;
    uint32 mPosition;
};
} // namespace QELLIB
