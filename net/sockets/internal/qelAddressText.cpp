#include "internal/qelAddressText.h"

#include "internal/qelAscii.h"

#include <cstdio>
#include <cstdlib>

namespace QELLIB
{
namespace net
{
namespace internal
{
namespace
{
// base is 10 or 16: in base 10 a hex letter's value, 10 or more, is no digit.
int digitValue(char c, unsigned base)
{
    const int value = ascii::hexValue(c);
    return value >= 0 && static_cast<unsigned>(value) < base ? value : -1;
}

// One number at p; advances p past it. Any number of digits is read, the value saturating above 255.
bool readNumber(const char*& p, unsigned base, unsigned& value)
{
    while (ascii::isSpace(*p))
    {
        ++p;
    }
    if (*p == '+')
    {
        ++p;
    }
    else if (*p == '-')
    {
        // A negative number would wrap to a huge unsigned one: never an address byte.
        return false;
    }
    if (base == 16 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && digitValue(p[2], base) >= 0)
    {
        p += 2;
    }
    if (digitValue(*p, base) < 0)
    {
        return false;
    }
    value = 0;
    for (int digit = digitValue(*p, base); digit >= 0; digit = digitValue(*++p, base))
    {
        value = value > 255 ? 256 : value * base + static_cast<unsigned>(digit);
    }
    return value <= 255;
}
} // namespace

bool readAddressBytes(const char* text, unsigned base, char separator, unsigned char* bytes, std::size_t count)
{
    const char* p = text == nullptr ? "" : text;
    unsigned char read[8];
    for (std::size_t i = 0; i < count; ++i)
    {
        if (i > 0)
        {
            if (*p != separator)
            {
                return false;
            }
            ++p;
        }
        unsigned value = 0;
        if (!readNumber(p, base, value))
        {
            return false;
        }
        read[i] = static_cast<unsigned char>(value);
    }
    for (std::size_t i = 0; i < count; ++i)
    {
        bytes[i] = read[i];
    }
    return true;
}

void failAddressIndex(const char* kind, uint32 index, uint32 size)
{
    std::fprintf(stderr, "%s: index %u is out of range (size %u)\n", kind, index, size);
    std::fflush(stderr);
    std::abort();
}
} // namespace internal
} // namespace net
} // namespace QELLIB
