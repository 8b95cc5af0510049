#pragma once
// CRC-32 (IEEE 802.3, reflected 0xEDB88320): 4 bytes, the CRC value most significant byte first.

#include "qelIHashFunction.h"

namespace QELLIB
{
namespace hash
{
class QEL_API qelCrc32HashFunction : public virtual qelIHashFunction
{
public:
    // No stream set yet: hash() does nothing until both are.
    qelCrc32HashFunction();
    // Copies share the same two streams.
    qelCrc32HashFunction(const qelCrc32HashFunction& other);
    // Takes other's two streams; returns this function.
    qelCrc32HashFunction& operator=(const qelCrc32HashFunction& other);
    // Leaves both streams as they are.
    ~qelCrc32HashFunction() override;

    // Reads the input to its end and writes the 4-byte CRC to the output in one write;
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
