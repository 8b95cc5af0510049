// Drives the bit adaptor, the bit accumulator and both packers with every parameter taken from the
// input, over buffers fenced by guard bytes. Besides crashes and undefined conversions or shifts, a
// changed guard byte, a bit changed outside a field, or a result that differs from a plain model
// aborts.
//
// Input: a byte with the accumulator's buffer size (0 to 16), then operations, each a selector byte
// followed by its parameters; a missing parameter byte reads as 0.

#include "qelBitAccumulator.h"
#include "qelBitAdaptor.h"
#include "qelBitsPacker.h"
#include "qelBoolPacker.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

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

class Input
{
public:
    Input(const uint8_t* data, std::size_t size) : mData(data), mSize(size), mPosition(0) {}
    bool done() const { return mPosition >= mSize; }
    uint8 byte() { return mPosition < mSize ? mData[mPosition++] : 0; }
    template <typename T>
    T value()
    {
        uint8 bytes[sizeof(T)];
        for (std::size_t i = 0; i < sizeof(T); ++i)
        {
            bytes[i] = byte();
        }
        T result;
        std::memcpy(&result, bytes, sizeof(T));
        return result;
    }
    // Mostly small numbers, now and then any 32-bit one.
    uint32 count()
    {
        const uint8 kind = byte();
        return (kind & 0x80) != 0 ? value<uint32>() : kind;
    }
    // Any bit pattern, or a few values that matter.
    double number()
    {
        static const double picks[] = {
            0.0,   -0.0,  1.0, -1.0, 0.5, 9.7, -10.3, 255.0, 1e19, -1e19, 9223372036854775808.0, 18446744073709551616.0,
            1e300, -1e300};
        const uint8 kind = byte();
        if (kind < 2 * sizeof(picks) / sizeof(picks[0]))
        {
            return picks[kind / 2];
        }
        if (kind < 64)
        {
            return static_cast<double>(value<sint16>()) / 8.0;
        }
        return value<double>();
    }

private:
    const uint8_t* mData;
    std::size_t mSize;
    std::size_t mPosition;
};

const uint8 kGuard = 0xE5;
const std::size_t kGuardBytes = 8;

// Bytes between two guard runs.
template <std::size_t N>
class Fenced
{
public:
    explicit Fenced(uint8 fill)
    {
        std::memset(mBytes, kGuard, sizeof(mBytes));
        std::memset(mBytes + kGuardBytes, fill, N);
    }
    uint8* at() { return mBytes + kGuardBytes; }
    void checkGuards() const
    {
        for (std::size_t i = 0; i < kGuardBytes; ++i)
        {
            check(mBytes[i] == kGuard);
            check(mBytes[kGuardBytes + N + i] == kGuard);
        }
    }

private:
    uint8 mBytes[2 * kGuardBytes + N];
};

uint64 load(const uint8* bytes)
{
    uint64 word;
    std::memcpy(&word, bytes, 8);
    return word;
}

// The bits a field may change: from its offset up to its end, within its word.
uint64 reach(unsigned offset, unsigned count)
{
    const unsigned width = qelBitsPacker::getByteLength(static_cast<uint8>(offset), static_cast<uint8>(count)) * 8u;
    uint64 bits = 0;
    for (unsigned bit = offset; bit < offset + count && bit < width; ++bit)
    {
        bits |= 1ULL << bit;
    }
    return bits;
}

void fuzzBitsPacker(Input& input, Fenced<8>& word)
{
    const uint8 offset = input.byte();
    const uint8 count = input.byte();
    const uint8 flags = input.byte();
    const bool isSigned = (flags & 1) != 0;
    const double scaling = (flags & 2) != 0 ? input.number() : 1.0;
    const double value = input.number();

    const uint64 before = load(word.at());
    qelBitsPacker packer(word.at(), offset, count, scaling, isSigned);
    packer = value;
    const uint64 after = load(word.at());
    word.checkGuards();
    check(((before ^ after) & ~reach(offset, count)) == 0);
    const double read = packer;

    // A small integer in an unsigned field of at most 52 bits at scaling 1.0 reads back as itself
    // modulo the field's size; a signed field keeps its magnitude and sign.
    if (scaling == 1.0 && count >= 2 && count <= 52 && offset + count <= 64 && std::fabs(value) < 4503599627370496.0)
    {
        const double cut = std::trunc(value);
        if (!isSigned)
        {
            const double modulus = std::ldexp(1.0, count);
            double expected = std::fmod(cut, modulus);
            if (expected < 0)
            {
                expected += modulus;
            }
            check(read == expected);
        }
        else if (std::fabs(cut) < std::ldexp(1.0, count - 1))
        {
            check(read == cut);
            check(std::signbit(read) == (value < 0.0));
        }
    }
    // Within the range of a scaled field, at most one step away.
    if (scaling != 1.0 && scaling > 1e-300 && scaling < 1e300 && count >= 2 && count <= 52 && offset + count <= 64)
    {
        double minimum;
        double maximum;
        qelBitsPacker::getRanges(count, scaling, isSigned, minimum, maximum);
        if (std::isfinite(maximum) && value >= minimum && value <= maximum)
        {
            check(std::fabs(read - value) <= scaling * (1.0 + 1e-9));
        }
    }
    // A copy is a view of the same word.
    const qelBitsPacker copy(packer);
    const double again = copy;
    check(std::memcmp(&again, &read, sizeof(read)) == 0);
}

void fuzzBoolPacker(Input& input, Fenced<8>& word)
{
    const uint8 offset = input.byte();
    const double value = input.number();
    const uint64 before = load(word.at());
    qelBoolPacker packer(word.at(), offset);
    packer = value;
    const uint64 after = load(word.at());
    word.checkGuards();
    const uint64 bit = offset < 64 ? 1ULL << offset : 0;
    const bool set = value != 0.0;
    check(after == (set ? (before | bit) : (before & ~bit)));
    const double read = packer;
    check(read == (offset < 64 && set ? 1.0 : 0.0));
}

// The accumulator's cursor, as the single steps define it.
struct CursorModel
{
    uint64 position;
    uint32 size;
    void clamp()
    {
        if (position / 8 >= size)
        {
            position = size == 0 ? 0 : 8ULL * size - 1;
        }
    }
    void forward()
    {
        ++position;
        clamp();
    }
    void backward()
    {
        if (position > 0)
        {
            --position;
        }
    }
};

const std::size_t kMaxBytes = 16;

void fuzzBits(Input& input)
{
    const uint32 capacity = input.byte() % (kMaxBytes + 1);
    Fenced<kMaxBytes> bytes(0x00);
    uint8 model[kMaxBytes] = {};
    const auto modelBit = [&](uint64 index, uint32 size) {
        return index / 8 < size && (model[index / 8] >> (index % 8) & 1) != 0;
    };
    const auto setModelBit = [&](uint64 index, uint32 size, bool value) {
        if (index / 8 < size)
        {
            model[index / 8] = static_cast<uint8>(value ? model[index / 8] | (1u << (index % 8))
                                                        : model[index / 8] & ~(1u << (index % 8)));
        }
    };

    qelBitAdaptor adaptor(bytes.at(), capacity);
    qelBitAccumulator accumulator(bytes.at(), capacity);
    CursorModel cursor = {0, capacity};
    Fenced<8> word(0x3C);

    for (int steps = 0; steps < 256 && !input.done(); ++steps)
    {
        const uint8 selector = input.byte();
        switch (selector % 14)
        {
        case 0:
            fuzzBitsPacker(input, word);
            break;
        case 1:
            fuzzBoolPacker(input, word);
            break;
        case 2:
        {
            const uint32 index = input.count();
            const bool value = (selector & 0x80) != 0;
            adaptor.setBit(index, value);
            setModelBit(index, capacity, value);
            check(adaptor.getBit(index) == modelBit(index, capacity));
            break;
        }
        case 3:
        {
            const uint32 index = input.count();
            check(adaptor.getBit(index) == modelBit(index, capacity));
            break;
        }
        case 4:
        {
            const bool value = (selector & 0x80) != 0;
            accumulator.insertBit(value);
            setModelBit(cursor.position, cursor.size, value);
            cursor.forward();
            break;
        }
        case 5:
        {
            const bool value = (selector & 0x80) != 0;
            accumulator = value;
            setModelBit(cursor.position, cursor.size, value);
            break;
        }
        case 6:
            ++accumulator;
            cursor.forward();
            break;
        case 7:
            --accumulator;
            cursor.backward();
            break;
        case 8:
        {
            const uint32 n = input.count();
            accumulator.moveForward(n);
            if (n < 4096)
            {
                for (uint32 i = 0; i < n; ++i)
                {
                    cursor.forward();
                }
            }
            else
            {
                cursor.position += n;
                cursor.clamp();
            }
            break;
        }
        case 9:
        {
            const uint32 n = input.count();
            accumulator.moveBackward(n);
            if (n < 4096)
            {
                for (uint32 i = 0; i < n; ++i)
                {
                    cursor.backward();
                }
            }
            else
            {
                cursor.position = n >= cursor.position ? 0 : cursor.position - n;
            }
            break;
        }
        case 10:
        {
            const uint32 index = input.count();
            accumulator.moveTo(index);
            cursor.position = index;
            cursor.clamp();
            break;
        }
        case 11:
            accumulator.reset();
            cursor.position = 0;
            break;
        case 12:
        {
            // A smaller view of the same bytes; the cursor stays where it was, maybe outside.
            const uint32 size = input.byte() % (capacity + 1);
            accumulator.setBuffer(bytes.at(), size);
            cursor.size = size;
            break;
        }
        default:
        {
            const bool value = (selector & 0x80) != 0;
            accumulator.setBit(value);
            setModelBit(cursor.position, cursor.size, value);
            break;
        }
        }
        check(accumulator.getBit() == modelBit(cursor.position, cursor.size));
        check(std::memcmp(bytes.at(), model, kMaxBytes) == 0);
        bytes.checkGuards();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    Input input(data, size);
    fuzzBits(input);

    // Getters on their own: any range and count.
    Input again(data, size);
    const double minimum = again.number();
    const double maximum = again.number();
    const double scaling = qelBitsPacker::getScaling(minimum, maximum, again.byte());
    double low;
    double high;
    qelBitsPacker::getRanges(again.byte(), scaling, (again.byte() & 1) != 0, low, high);
    return 0;
}
