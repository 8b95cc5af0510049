#pragma once
// A sink of raw bytes: no framing, no encoding. Other libraries take it by pointer (the hash
// functions write their digest into one), so the order of the operations below is part of the
// interface and must not change.

#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelOutputStream
{
public:
    virtual ~qelOutputStream();

    // Bytes written so far.
    virtual uint32 size() = 0;
    // Room left for writing.
    virtual uint32 available() = 0;
    // Closing a closed stream does nothing.
    virtual void close() = 0;
    virtual bool isClosed() = 0;
    virtual void flush() = 0;
    // The number of bytes written, fewer than count when the sink is full or fails; 0 when closed.
    virtual uint32 write(const uint8* buffer, uint32 count) = 0;
    // 1 when the byte was written, else 0.
    virtual uint32 write(uint8 value) = 0;

protected:
    qelOutputStream();
    qelOutputStream(const qelOutputStream& other);
    qelOutputStream& operator=(const qelOutputStream& other);
};
} // namespace QELLIB
