/*
 * Holds a 16-byte identifier and converts it between random generation, comparison and a
 * 36-character hyphenated hex text. The default constructor fills it with random bytes through
 * regenerate. clear sets the all-zero value that isNull detects and that fromString leaves behind
 * for bad input. toString and fromString share one layout: two digits per byte, with hyphens after
 * bytes 3, 5, 7 and 9, which PAIR_POSITIONS mirrors for parsing.
 */
#include "qelGuid.h"

#include "qelRandom.h"

#include <cstdlib>
#include <cstring>

namespace QELLIB
{
namespace
{
// 32 hex digits plus four hyphens.
constexpr uint32 TEXT_SIZE = 36;

// Offset of each byte's digit pair in the text form.
constexpr uint32 PAIR_POSITIONS[qelGuid::mGuidSize] = {0, 2, 4, 6, 9, 11, 14, 16, 19, 21, 24, 26, 28, 30, 32, 34};

// Length up to the first NUL, counting no further than limit.
uint32 boundedLength(const char* text, uint32 limit)
{
    uint32 length = 0;
    while (length < limit && text[length] != '\0')
    {
        ++length;
    }
    return length;
}
} // namespace

qelGuid::qelGuid()
{
    regenerate();
}

qelGuid::qelGuid(const qelGuid& other)
{
    std::memcpy(mBytes, other.mBytes, mGuidSize);
}

qelGuid::~qelGuid()
{
}

qelGuid& qelGuid::operator=(const qelGuid& other)
{
    std::memmove(mBytes, other.mBytes, mGuidSize);
    return *this;
}

void qelGuid::clear()
{
    std::memset(mBytes, 0, mGuidSize);
}

bool qelGuid::isNull() const
{
    for (uint32 i = 0; i < mGuidSize; ++i)
    {
        if (mBytes[i] != 0)
        {
            return false;
        }
    }
    return true;
}

void qelGuid::regenerate()
{
    // Only the low byte of each 32-bit random value is kept.
    for (uint32 i = 0; i < mGuidSize; ++i)
    {
        mBytes[i] = static_cast<uint8>(qelRandom::getUInt32());
    }
    mBytes[8] = static_cast<uint8>((mBytes[8] & 0xBF) | 0x80); // variant 1
    mBytes[6] = static_cast<uint8>((mBytes[6] & 0x4F) | 0x40); // version 4
}

qelString qelGuid::toString() const
{
    static const char digits[] = "0123456789abcdef";
    char text[TEXT_SIZE + 1];
    uint32 at = 0;
    for (uint32 i = 0; i < mGuidSize; ++i)
    {
        text[at++] = digits[mBytes[i] >> 4];
        text[at++] = digits[mBytes[i] & 0x0F];
        // This gives the 8-4-4-4-12 digit grouping, so at ends at exactly 36 and leaves room for
        // the terminator.
        if (i == 3 || i == 5 || i == 7 || i == 9)
        {
            text[at++] = '-';
        }
    }
    text[at] = '\0';
    return qelString(text);
}

void qelGuid::fromString(const char* text)
{
    clear();
    // Measuring up to 37 tells a 36-character text apart from a longer one without reading past
    // its end.
    if (text == nullptr || boundedLength(text, TEXT_SIZE + 1) != TEXT_SIZE)
    {
        return;
    }
    for (uint32 i = 0; i < mGuidSize; ++i)
    {
        // strtol on the text itself would read on into the next pair.
        const char pair[3] = {text[PAIR_POSITIONS[i]], text[PAIR_POSITIONS[i] + 1], '\0'};
        mBytes[i] = static_cast<uint8>(std::strtol(pair, nullptr, 16));
    }
}

bool qelGuid::operator==(const qelGuid& other) const
{
    return std::memcmp(mBytes, other.mBytes, mGuidSize) == 0;
}

bool qelGuid::operator!=(const qelGuid& other) const
{
    return !(*this == other);
}
} // namespace QELLIB
