#pragma once
// Copies one stream into another.

#include "qelTypes.h"

namespace QELLIB
{
class qelBufferInputStream;
class qelBufferOutputStream;
class qelInputStream;
class qelOutputStream;

class QEL_API qelStreamUtils
{
public:
    virtual ~qelStreamUtils();

    // Reads the input in chunks of 10240 bytes while its size() is not 0 and writes each chunk to
    // the output. True when the input reports nothing left. False for a null stream, a short write
    // (what was written stays written), or a read that delivers nothing while size() still reports
    // bytes (a file shortened after it was opened). Neither flushes nor closes either stream.
    static bool copyStream(qelInputStream* input, qelOutputStream* output);

private:
    // copyStream between two plain buffer streams, chunk by chunk straight from one caller's bytes
    // into the other's: the same results without the pass through the chunk.
    static bool copyBuffers(qelBufferInputStream& input, qelBufferOutputStream& output);
};
} // namespace QELLIB
