#pragma once
// MD5 (RFC 1321): 16 bytes, the words A, B, C, D each least significant byte first.

#include "qelIHashFunction.h"

namespace QELLIB
{
namespace hash
{
class QEL_API qelMd5HashFunction : public virtual qelIHashFunction
{
public:
    // No stream set yet: hash() does nothing until both are.
    qelMd5HashFunction();
    // Copies share the same two streams.
    qelMd5HashFunction(const qelMd5HashFunction& other);
    // Takes other's two streams; returns this function.
    qelMd5HashFunction& operator=(const qelMd5HashFunction& other);
    // Leaves both streams as they are.
    ~qelMd5HashFunction() override;

    // Reads the input to its end and writes the 16-byte digest to the output in one write;
    // nothing while either stream is unset.
    void hash() override;
    void setInputStream(qelInputStream* input) override;
    void setOutputStream(qelOutputStream* output) override;

private:
    qelInputStream* mInput;   // not owned
    qelOutputStream* mOutput; // not owned
};
} // namespace hash
} // namespace QELLIB
