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
    qelCrc32HashFunction();
    // Copies share the same two streams.
    qelCrc32HashFunction(const qelCrc32HashFunction& other);
    qelCrc32HashFunction& operator=(const qelCrc32HashFunction& other);
    ~qelCrc32HashFunction() override;

    void hash() override;
    void setInputStream(qelInputStream* input) override;
    void setOutputStream(qelOutputStream* output) override;

private:
    qelInputStream* mInput;   // not owned
    qelOutputStream* mOutput; // not owned
};
} // namespace hash
} // namespace QELLIB
