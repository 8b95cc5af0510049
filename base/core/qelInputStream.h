#pragma once
// A source of raw bytes: no framing, no encoding. Other libraries take it by pointer (the hash
// functions read their input from one), so the order of the operations below is part of the
// interface and must not change.

#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelInputStream
{
public:
    // Closes nothing: each stream class closes its own source.
    virtual ~qelInputStream();

    // Bytes left to read; 0 when closed.
    virtual uint32 size() = 0;
    // Closing a closed stream does nothing.
    virtual void close() = 0;
    // True once closed (or when the stream never had a source); reads then deliver nothing.
    virtual bool isClosed() = 0;
    // Up to count bytes; the number read, fewer at the end of the data, 0 when closed.
    virtual uint32 read(uint8* buffer, uint32 count) = 0;
    // The next byte; 0 when closed or at the end, so a 0 byte and the end look alike: test size().
    virtual uint8 read() = 0;
    // Moves on by up to count bytes, never past the end; the number skipped.
    virtual uint32 skip(uint32 count) = 0;

protected:
    // The interface holds no state: these exist for the stream classes' own.
    qelInputStream();
    // Copies nothing.
    qelInputStream(const qelInputStream& other);
    // Copies nothing; returns this stream.
    qelInputStream& operator=(const qelInputStream& other);
};
} // namespace QELLIB
