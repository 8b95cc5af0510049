/*
 * Computes the CRC-32 of everything left in the input stream and writes it to the output stream as
 * four bytes. The streams are only pointed to, never owned, and hash() feeds each piece the shared
 * read loop delivers through the dispatched block function.
 */
#include "qelCrc32HashFunction.h"

#include "qelNumbers.h"
#include "internal/qelHashCores.h"
#include "internal/qelHashReader.h"

#include <cstring>

namespace QELLIB
{
namespace hash
{

qelCrc32HashFunction::qelCrc32HashFunction() : mInput(nullptr), mOutput(nullptr)
{
}

qelCrc32HashFunction::qelCrc32HashFunction(const qelCrc32HashFunction& other)
    : qelIHashFunction(other), mInput(other.mInput), mOutput(other.mOutput)
{
}

// Only the two stream pointers are taken, since the base assignment copies nothing; assigning an
// object to itself leaves it as it was.
qelCrc32HashFunction& qelCrc32HashFunction::operator=(const qelCrc32HashFunction& other)
{
    mInput = other.mInput;
    mOutput = other.mOutput;
    return *this;
}

qelCrc32HashFunction::~qelCrc32HashFunction() = default;

void qelCrc32HashFunction::setInputStream(qelInputStream* input)
{
    mInput = input;
}

void qelCrc32HashFunction::setOutputStream(qelOutputStream* output)
{
    mOutput = output;
}

void qelCrc32HashFunction::hash()
{
    if (mInput == nullptr || mOutput == nullptr)
    {
        return;
    }
    // The register starts at all ones and is complemented after the last byte, so an empty input
    // writes 0x00000000.
    uint32 crc = 0xFFFFFFFFu;
    internal::readToEnd(*mInput,
                        [&crc](const uint8* data, size_t size) { crc = internal::crc32Update(crc, data, size); });
    crc = ~crc;
    qelNumbers::getInstance().swapEndian(crc);
    uint8 digest[4];
    std::memcpy(digest, &crc, sizeof(digest));
    mOutput->write(digest, sizeof(digest));
}
} // namespace hash
} // namespace QELLIB
