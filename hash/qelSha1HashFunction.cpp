/*
 * Computes the SHA-1 digest of everything left in an input stream and writes it to an output
 * stream. Both stream pointers are set through the setters and are not owned. Each hash() call
 * creates its own Sha1Context, passes it every chunk readToEnd delivers, finalizes it and writes
 * the 20 bytes in one call.
 */
#include "qelSha1HashFunction.h"

#include "internal/qelHashReader.h"
#include "internal/qelSha1Context.h"

namespace QELLIB
{
namespace hash
{

qelSha1HashFunction::qelSha1HashFunction() : mInput(nullptr), mOutput(nullptr)
{
}

qelSha1HashFunction::qelSha1HashFunction(const qelSha1HashFunction& other)
    : qelIHashFunction(other), mInput(other.mInput), mOutput(other.mOutput)
{
}

qelSha1HashFunction& qelSha1HashFunction::operator=(const qelSha1HashFunction& other)
{
    mInput = other.mInput;
    mOutput = other.mOutput;
    return *this;
}

qelSha1HashFunction::~qelSha1HashFunction() = default;

void qelSha1HashFunction::setInputStream(qelInputStream* input)
{
    mInput = input;
}

void qelSha1HashFunction::setOutputStream(qelOutputStream* output)
{
    mOutput = output;
}

void qelSha1HashFunction::hash()
{
    if (mInput == nullptr || mOutput == nullptr)
    {
        return;
    }
    // A new context per call, so repeated hash() calls on one object each start from an empty
    // state.
    Sha1Context context;
    internal::readToEnd(*mInput, [&context](const uint8* data, size_t size) { context.input(data, size); });
    context.result(); // cannot fail on a stream whose size fits in 32 bits
    uint8 digest[20];
    context.digest(digest);
    mOutput->write(digest, sizeof(digest));
}
} // namespace hash
} // namespace QELLIB
