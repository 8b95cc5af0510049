#pragma once
// SHA-1 (FIPS 180-1): 20 bytes, H0 to H4 each most significant byte first.

#include "qelIHashFunction.h"

namespace QELLIB
{
namespace hash
{
class QEL_API qelSha1HashFunction : public virtual qelIHashFunction
{
public:
    // No stream set yet: hash() does nothing until both are.
    qelSha1HashFunction();
    // Copies share the same two streams.
    qelSha1HashFunction(const qelSha1HashFunction& other);
    // Takes other's two streams; returns this function.
    qelSha1HashFunction& operator=(const qelSha1HashFunction& other);
    // Leaves both streams as they are.
    ~qelSha1HashFunction() override;

    // Reads the input to its end and writes the 20-byte digest to the output in one write;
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
