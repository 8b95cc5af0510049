// Drives a qelLinkedBuffer with writes, reads, reserves, resizes, clears, block size changes and
// copies taken from the input, and checks every result, size, capacity and byte against the rules
// applied literally (a chain walked from its first block on every step). Any mismatch aborts, so
// the fuzzer reports it like a crash.
//
// Input: records of 5 bytes: operation, then two little-endian uint16 arguments. Offsets stay
// below 8192 and blocks at 32 bytes or more, so memory and time per input stay small.

#include "qelLinkedBuffer.h"
#include "qelTestLinkedBufferModel.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace QELLIB;

namespace
{
constexpr uint32 MAX_OFFSET = 8192;
constexpr uint32 MAX_COUNT = 2048;
constexpr uint32 MIN_BLOCK = 32;

void check(bool condition)
{
    if (!condition)
    {
        std::abort();
    }
}

void checkSame(const qelLinkedBuffer& buffer, const qeltest::LinkedBufferModel& model)
{
    check(buffer.getSize() == model.size());
    check(buffer.getCapacity() == model.capacity());
    check(buffer.getDefaultBlockSize() == model.defaultBlockSize);
}

// Offsets up to the capacity (every one of the first blocks, then a stride that drifts across
// block borders), in reads of a few bytes, as the walk says.
void checkAllOffsets(const qelLinkedBuffer& buffer, const qeltest::LinkedBufferModel& model)
{
    const uint64 capacity = model.capacity();
    for (uint64 offset = 0; offset <= capacity; offset += offset < 2048 ? 1 : 7)
    {
        uint8 expected[3] = {1, 2, 3};
        uint8 actual[3] = {1, 2, 3};
        check(model.read(expected, 3, offset) == buffer.read(actual, 3, offset));
        check(std::memcmp(expected, actual, 3) == 0);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    std::vector<uint8> source(MAX_COUNT);
    for (uint32 i = 0; i < MAX_COUNT; ++i)
    {
        source[i] = static_cast<uint8>(i * 31 + 7);
    }

    qelLinkedBuffer buffer;
    qeltest::LinkedBufferModel model;
    std::vector<uint8> expected(MAX_COUNT);
    std::vector<uint8> actual(MAX_COUNT);
    for (std::size_t at = 0; at + 5 <= size && at < 5 * 200; at += 5)
    {
        const uint8 op = data[at];
        const uint32 a = static_cast<uint32>(data[at + 1] | (data[at + 2] << 8));
        const uint32 b = static_cast<uint32>(data[at + 3] | (data[at + 4] << 8));
        switch (op % 8)
        {
        case 0:
        case 1:
        {
            const uint32 count = a % MAX_COUNT;
            const uint64 offset = b % MAX_OFFSET;
            const uint8* bytes = source.data() + (op >> 3) % (MAX_COUNT - count + 1);
            check(model.write(bytes, count, offset) == buffer.write(bytes, count, offset));
            break;
        }
        case 2:
        case 3:
        {
            const uint32 count = a % MAX_COUNT;
            const uint64 offset = b % (MAX_OFFSET + 64);
            std::memset(expected.data(), op, count);
            std::memset(actual.data(), op, count);
            check(model.read(expected.data(), count, offset) == buffer.read(actual.data(), count, offset));
            check(expected == actual);
            break;
        }
        case 4:
            check(model.resize(a % (MAX_OFFSET + 64)) == buffer.resize(a % (MAX_OFFSET + 64)));
            break;
        case 5:
            check(model.reserve(a % MAX_OFFSET) == buffer.reserve(a % MAX_OFFSET));
            break;
        case 6:
        {
            // 0 must be ignored; otherwise a floor keeps the block count small.
            const uint32 blockSize = a == 0 ? 0 : MIN_BLOCK + a % 2048;
            model.setDefaultBlockSize(blockSize);
            buffer.setDefaultBlockSize(blockSize);
            break;
        }
        default:
            if ((a & 1) != 0)
            {
                model.clear();
                buffer.clear();
            }
            else
            {
                const qelLinkedBuffer copy(buffer);
                checkSame(copy, model);
                buffer = copy;
                const qelLinkedBuffer& itself = buffer;
                buffer = itself;
            }
            break;
        }
        checkSame(buffer, model);
    }
    checkAllOffsets(buffer, model);
    return 0;
}
