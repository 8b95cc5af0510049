#include "qelPlatformText.h"

namespace QELLIB
{
namespace platform
{
namespace text
{
namespace
{
// Windows-1252 bytes 0x80 to 0x9F; the rest of the code page is Latin-1, so byte == unit.
constexpr char16_t HIGH_CONTROLS[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, //
};

bool isHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}
} // namespace

char16_t ansiToUtf16(char byte)
{
    const uint8 value = static_cast<uint8>(byte);
    if (value >= 0x80 && value <= 0x9F)
    {
        return HIGH_CONTROLS[value - 0x80];
    }
    return value;
}

char utf16ToAnsi(char16_t unit)
{
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF))
    {
        return static_cast<char>(static_cast<uint8>(unit));
    }
    // Only the 32 units of the 0x80-0x9F row remain; a linear look is cheap enough for them.
    for (uint8 i = 0; i < 32; ++i)
    {
        if (HIGH_CONTROLS[i] == unit)
        {
            return static_cast<char>(static_cast<uint8>(0x80 + i));
        }
    }
    return '?';
}

void ansiToUtf16(const char* text, uint32 count, char16_t* units)
{
    for (uint32 i = 0; i < count; ++i)
    {
        units[i] = ansiToUtf16(text[i]);
    }
}

uint32 utf16ToAnsi(const char16_t* units, uint32 count, char* text)
{
    uint32 written = 0;
    for (uint32 i = 0; i < count; ++i)
    {
        if (isHighSurrogate(units[i]) && i + 1 < count && isLowSurrogate(units[i + 1]))
        {
            ++i;
            text[written++] = '?';
            continue;
        }
        text[written++] = utf16ToAnsi(units[i]);
    }
    return written;
}
} // namespace text
} // namespace platform
} // namespace QELLIB
