#pragma once
// A hash function: reads the rest of one stream and writes the raw digest bytes to another.

#include "qelInputStream.h"
#include "qelOutputStream.h"
#include "qelTypes.h"

namespace QELLIB
{
namespace hash
{
class QEL_API qelIHashFunction
{
public:
    virtual ~qelIHashFunction();

    // Reads the input stream to its end and writes the digest to the output stream in one write,
    // at its position. Does nothing while either stream is unset; never throws for short reads.
    virtual void hash() = 0;
    // The stream the next hash() reads; null unsets it. The streams are the caller's: never
    // closed, flushed, rewound or deleted here, and they must outlive their use.
    virtual void setInputStream(qelInputStream* input) = 0;
    // The stream the next hash() writes the digest to; null unsets it. Kept as setInputStream
    // keeps its stream.
    virtual void setOutputStream(qelOutputStream* output) = 0;

protected:
    // The interface holds no state: these exist for the hash classes' own.
    qelIHashFunction();
    // Copies nothing.
    qelIHashFunction(const qelIHashFunction& other);
    // Copies nothing; returns this function.
    qelIHashFunction& operator=(const qelIHashFunction& other);
};
} // namespace hash
} // namespace QELLIB
