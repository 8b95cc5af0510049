#include "qelMd5HashFunction.h"

#include "internal/qelBlockBuffer.h"
#include "internal/qelHashCores.h"
#include "internal/qelHashReader.h"

namespace QELLIB
{
namespace hash
{
namespace
{
// The words A, B, C, D, the bytes counted and the partial block of one hash() call.
class Md5State
{
public:
    void update(const uint8* data, size_t size)
    {
        mCount += size;
        mBuffer.add(data, size, mWords, internal::md5Blocks);
    }

    // Pads once (the length in bits little-endian) and gives A, B, C, D, each least significant
    // byte first.
    void finish(uint8 digest[16])
    {
        const uint64 bits = mCount * 8;
        uint8 length[8];
        for (int i = 0; i < 8; ++i)
        {
            length[i] = static_cast<uint8>(bits >> (8 * i));
        }
        mBuffer.pad(length, mWords, internal::md5Blocks);
        for (int i = 0; i < 16; ++i)
        {
            digest[i] = static_cast<uint8>(mWords[i / 4] >> (8 * (i % 4)));
        }
    }

private:
    uint32 mWords[4] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u};
    uint64 mCount = 0;
    internal::BlockBuffer mBuffer;
};
} // namespace

qelMd5HashFunction::qelMd5HashFunction() : mInput(nullptr), mOutput(nullptr)
{
}

qelMd5HashFunction::qelMd5HashFunction(const qelMd5HashFunction& other)
    : qelIHashFunction(other), mInput(other.mInput), mOutput(other.mOutput)
{
}

qelMd5HashFunction& qelMd5HashFunction::operator=(const qelMd5HashFunction& other)
{
    mInput = other.mInput;
    mOutput = other.mOutput;
    return *this;
}

qelMd5HashFunction::~qelMd5HashFunction() = default;

void qelMd5HashFunction::setInputStream(qelInputStream* input)
{
    mInput = input;
}

void qelMd5HashFunction::setOutputStream(qelOutputStream* output)
{
    mOutput = output;
}

void qelMd5HashFunction::hash()
{
    if (mInput == nullptr || mOutput == nullptr)
    {
        return;
    }
    Md5State state;
    internal::readToEnd(*mInput, [&state](const uint8* data, size_t size) { state.update(data, size); });
    uint8 digest[16];
    state.finish(digest);
    mOutput->write(digest, sizeof(digest));
}
} // namespace hash
} // namespace QELLIB
