#pragma once
// Writes into a caller's bytes, up to their capacity. The stream never owns, allocates or frees
// them: the caller's buffer must outlive it. Copies write into the same bytes, each from its own
// position.

#include "qelOutputStream.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelBufferOutputStream : public qelOutputStream
{
public:
    // A null buffer gives a stream that is closed from the start.
    qelBufferOutputStream(uint8* buffer, uint32 capacity);
    // The same bytes, capacity and position, open or closed as other is.
    qelBufferOutputStream(const qelBufferOutputStream& other);
    // Takes other's bytes, capacity and position; returns this stream.
    qelBufferOutputStream& operator=(const qelBufferOutputStream& other);
    // Closes; what was written stays in the caller's bytes.
    ~qelBufferOutputStream() override;

    // The bytes written; kept after close().
    uint32 size() override;
    // Capacity minus the bytes written; kept after close().
    uint32 available() override;
    // Forgets the caller's bytes; capacity and position stay.
    void close() override;
    // True after close() or for a null buffer.
    bool isClosed() override;
    // Does nothing: the bytes are in the caller's buffer as soon as they are written.
    void flush() override;
    // Up to available() bytes at the position; the number written. A null source writes
    // nothing; the source may overlap the caller's bytes.
    uint32 write(const uint8* buffer, uint32 count) override;
    // 1 when there was room, else 0; 0 when closed.
    uint32 write(uint8 value) override;

private:
    friend class qelStreamUtils; // copies between two buffer streams without a detour

    uint8* mBuffer; // null when closed
    uint32 mCapacity;
    uint32 mPosition; // also the count of bytes written
};
} // namespace QELLIB
