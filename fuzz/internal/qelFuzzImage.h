#pragma once
// What the image fuzz targets share: a check that stops the run, a copy of the input of exactly
// its length (a read past it is caught), and byte fields read on their own rather than through the
// library's helpers.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace qelfuzz
{
inline void check(bool condition)
{
    if (!condition)
    {
        std::abort();
    }
}

// At least one byte is allocated, so an empty input still has an address.
inline std::unique_ptr<uint8_t[]> exactCopy(const uint8_t* data, std::size_t size)
{
    std::unique_ptr<uint8_t[]> copy(new uint8_t[size == 0 ? 1 : size]);
    if (size != 0)
    {
        std::memcpy(copy.get(), data, size);
    }
    return copy;
}

// exactCopy of a BMP file whose size field (bytes 2 to 5) says the input's length, as the loader
// requires, so that mutations reach the decoder instead of dying at the header. size < 2^32.
inline std::unique_ptr<uint8_t[]> bmpCopy(const uint8_t* data, std::size_t size)
{
    std::unique_ptr<uint8_t[]> file = exactCopy(data, size);
    for (int i = 0; size >= 6 && i < 4; ++i)
    {
        file[2 + i] = static_cast<uint8_t>(static_cast<uint32_t>(size) >> (8 * i));
    }
    return file;
}

inline uint32_t littleEndian16(const uint8_t* at)
{
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8;
}

inline uint32_t littleEndian32(const uint8_t* at)
{
    return littleEndian16(at) | littleEndian16(at + 2) << 16;
}

inline uint32_t bigEndian32(const uint8_t* at)
{
    return static_cast<uint32_t>(at[0]) << 24 | static_cast<uint32_t>(at[1]) << 16 | static_cast<uint32_t>(at[2]) << 8 |
           static_cast<uint32_t>(at[3]);
}
} // namespace qelfuzz
