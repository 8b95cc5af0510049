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
    qelBufferOutputStream(const qelBufferOutputStream& other);
    qelBufferOutputStream& operator=(const qelBufferOutputStream& other);
    ~qelBufferOutputStream() override;

    // The bytes written; kept after close().
    uint32 size() override;
    // Capacity minus the bytes written; kept after close().
    uint32 available() override;
    // Forgets the caller's bytes; capacity and position stay.
    void close() override;
    bool isClosed() override;
    // Does nothing: the bytes are in the caller's buffer as soon as they are written.
    void flush() override;
    // A null source writes nothing.
    uint32 write(const uint8* buffer, uint32 count) override;
    uint32 write(uint8 value) override;

private:
    friend class qelStreamUtils; // copies between two buffer streams without a detour

    uint8* mBuffer; // null when closed
    uint32 mCapacity;
    uint32 mPosition; // also the count of bytes written
};
} // namespace QELLIB
