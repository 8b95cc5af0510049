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
    qelMd5HashFunction();
    // Copies share the same two streams.
    qelMd5HashFunction(const qelMd5HashFunction& other);
    qelMd5HashFunction& operator=(const qelMd5HashFunction& other);
    ~qelMd5HashFunction() override;

    void hash() override;
    void setInputStream(qelInputStream* input) override;
    void setOutputStream(qelOutputStream* output) override;

private:
    qelInputStream* mInput;   // not owned
    qelOutputStream* mOutput; // not owned
};
} // namespace hash
} // namespace QELLIB
