// CRC-32 of the reflected polynomial 0xEDB88320, sixteen bytes a step: table k gives the effect of
// a byte followed by k zero bytes, so sixteen lookups replace sixteen dependent steps.

#include "internal/qelHashKernels.h"

#include <array>
#include <cstring>

namespace QELLIB
{
namespace hash
{
namespace internal
{
namespace
{
using Tables = std::array<std::array<uint32, 256>, 16>;

constexpr Tables makeTables()
{
    Tables tables{};
    for (uint32 i = 0; i < 256; ++i)
    {
        uint32 value = i;
        for (int bit = 0; bit < 8; ++bit)
        {
            value = (value & 1u) ? (value >> 1) ^ 0xEDB88320u : value >> 1;
        }
        tables[0][i] = value;
    }
    for (size_t k = 1; k < tables.size(); ++k)
    {
        for (uint32 i = 0; i < 256; ++i)
        {
            const uint32 previous = tables[k - 1][i];
            tables[k][i] = (previous >> 8) ^ tables[0][previous & 0xFFu];
        }
    }
    return tables;
}

constexpr Tables TABLES = makeTables();
static_assert(TABLES[0][1] == 0x77073096u && TABLES[0][255] == 0x2D02EF8Du, "the standard table");

inline uint32 load32(const uint8* bytes)
{
    uint32 word;
    std::memcpy(&word, bytes, sizeof(word)); // the machine is little-endian (qelTypes.h)
    return word;
}

inline uint32 slice(uint32 word, int first)
{
    return TABLES[first][word & 0xFFu] ^ TABLES[first - 1][(word >> 8) & 0xFFu] ^
           TABLES[first - 2][(word >> 16) & 0xFFu] ^ TABLES[first - 3][word >> 24];
}
} // namespace

uint32 crc32Portable(uint32 crc, const uint8* data, size_t size)
{
    while (size >= 16)
    {
        const uint32 a = load32(data) ^ crc;
        const uint32 b = load32(data + 4);
        const uint32 c = load32(data + 8);
        const uint32 d = load32(data + 12);
        crc = slice(a, 15) ^ slice(b, 11) ^ slice(c, 7) ^ slice(d, 3);
        data += 16;
        size -= 16;
    }
    while (size-- > 0)
    {
        crc = TABLES[0][(crc ^ *data++) & 0xFFu] ^ (crc >> 8);
    }
    return crc;
}
} // namespace internal
} // namespace hash
} // namespace QELLIB
