// Reads a qelMemoryBuffer from arbitrary bytes, then reads it as text and numbers and edits it,
// checking each result against a plain byte vector. Any mismatch aborts, so the fuzzer reports it
// like a crash.
//
// Input: the serialized buffer (uint32 size, bytes), then a control byte. The size is taken as
// it comes: the buffer grows only as bytes arrive, so a forged size costs no large allocation.

#include "qelMemoryBuffer.h"
#include "qelString.h"
#include "qelTestByteSerializer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace QELLIB;

namespace
{
void check(bool condition)
{
    if (!condition)
    {
        std::abort();
    }
}

std::vector<uint8> bytesOf(const qelMemoryBuffer& buffer)
{
    if (buffer.getSize() == 0)
    {
        return {};
    }
    return std::vector<uint8>(buffer.getBuffer(), buffer.getBuffer() + buffer.getSize());
}

template <typename T>
T modelRead(const std::vector<uint8>& bytes)
{
    T value = 0;
    if (bytes.size() == sizeof(T))
    {
        std::memcpy(&value, bytes.data(), sizeof(T));
    }
    return value;
}

// Compares bit patterns, so NaN read the same way twice counts as equal.
template <typename T>
bool same(T a, T b)
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::vector<uint8> input(data, data + size);
    qeltest::ByteSerializer serializer;
    serializer.partialReads = size > 0 && (data[size - 1] & 1) != 0;
    serializer.load(input);

    qelMemoryBuffer buffer(3);
    try
    {
        buffer.deserializeFrom(serializer);
    }
    catch (const qeltest::OutOfData&)
    {
        // An unreadable size keeps the old buffer; missing bytes leave it empty.
        check(input.size() < 4 ? buffer.getSize() == 3 : (buffer.getSize() == 0 && buffer.getBuffer() == nullptr));
        return 0;
    }

    uint32 claimed;
    std::memcpy(&claimed, input.data(), 4);
    const std::vector<uint8> model(input.begin() + 4, input.begin() + 4 + claimed);
    check(serializer.readPosition() == 4 + static_cast<std::size_t>(claimed));
    check(bytesOf(buffer) == model);
    check(buffer.getBuffer() != nullptr);

    // Text: the bytes before the first 0.
    const qelString text = buffer.toString();
    const std::size_t textEnd = std::find(model.begin(), model.end(), 0) - model.begin();
    check(text.size() == textEnd && (textEnd == 0 || std::memcmp(text.c_str(), model.data(), textEnd) == 0));

    check(buffer.toUInt8() == modelRead<uint8>(model));
    check(buffer.toSInt8() == modelRead<sint8>(model));
    check(buffer.toUInt16() == modelRead<uint16>(model));
    check(buffer.toSInt16() == modelRead<sint16>(model));
    check(buffer.toUInt32() == modelRead<uint32>(model));
    check(buffer.toSInt32() == modelRead<sint32>(model));
    check(buffer.toUInt64() == modelRead<uint64>(model));
    check(buffer.toSInt64() == modelRead<sint64>(model));
    check(same(buffer.toFloat32(), modelRead<float32>(model)));
    check(same(buffer.toFloat64(), modelRead<float64>(model)));

    // Round trip: the same bytes as were read.
    qeltest::ByteSerializer out;
    buffer.serializeTo(out);
    check(out.bytes == std::vector<uint8>(input.begin(), input.begin() + 4 + claimed));

    // Copies, comparisons and edits from its own bytes.
    qelMemoryBuffer copy(buffer);
    check((copy == buffer) == !model.empty());
    check(!(copy != buffer));
    const std::size_t rest = serializer.readPosition();
    const uint8 control = rest < input.size() ? input[rest] : 0;
    if (!model.empty())
    {
        const uint32 at = control % claimed;
        copy[at] = static_cast<uint8>(copy[at] ^ 0x5A);
        check(!(copy == buffer) && copy != buffer);
    }

    const qelMemoryBuffer& itself = buffer;
    buffer = itself;
    check(bytesOf(buffer) == model);

    check(buffer.add(buffer));
    std::vector<uint8> twice = model;
    twice.insert(twice.end(), model.begin(), model.end());
    check(bytesOf(buffer) == twice);

    const uint32 offset = control % (buffer.getSize() + 1);
    const uint32 count = std::min<uint32>(buffer.getSize() - offset, control / 2);
    check(buffer.set(buffer.getBuffer() + offset, count));
    check(bytesOf(buffer) == std::vector<uint8>(twice.begin() + offset, twice.begin() + offset + count));
    return 0;
}
