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
    // Closes nothing: each stream class closes its own sink.
    virtual ~qelOutputStream();

    // Bytes written so far.
    virtual uint32 size() = 0;
    // Room left for writing.
    virtual uint32 available() = 0;
    // Closing a closed stream does nothing.
    virtual void close() = 0;
    // True once closed (or when the stream never had a sink); writes then write nothing.
    virtual bool isClosed() = 0;
    // Hands bytes the stream holds back on to the sink; nothing when closed.
    virtual void flush() = 0;
    // The number of bytes written, fewer than count when the sink is full or fails; 0 when closed.
    virtual uint32 write(const uint8* buffer, uint32 count) = 0;
    // 1 when the byte was written, else 0.
    virtual uint32 write(uint8 value) = 0;

protected:
    // The interface holds no state: these exist for the stream classes' own.
    qelOutputStream();
    // Copies nothing.
    qelOutputStream(const qelOutputStream& other);
    // Copies nothing; returns this stream.
    qelOutputStream& operator=(const qelOutputStream& other);
};
} // namespace QELLIB
