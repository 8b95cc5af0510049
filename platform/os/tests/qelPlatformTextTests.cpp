/*
 * Tests the conversion between single bytes of the ANSI code page and UTF-16 code units, in both
 * its one-character and buffer forms. Bytes 0x80 to 0x9F are checked against a table in both
 * directions. Every other byte must map to the unit of the same value. All 256 bytes must survive
 * a round trip, including the ones the table leaves undefined. Units the page cannot hold, and
 * each surrogate pair or lone surrogate, must come out as one '?'. Null buffers with a zero length
 * must be accepted.
 */
#include "qelPlatformText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace QELLIB;

namespace
{
// One expected pairing of a byte and its UTF-16 unit, checked in both directions by the loop
// below.
struct HighByte
{
    uint8 byte;
    char16_t unit;
};

// The row of Windows-1252 that differs from Latin-1, the five undefined bytes included.
const HighByte HIGH_ROW[] = {
    {0x80, 0x20AC}, {0x81, 0x0081}, {0x82, 0x201A}, {0x83, 0x0192}, {0x84, 0x201E}, {0x85, 0x2026}, {0x86, 0x2020},
    {0x87, 0x2021}, {0x88, 0x02C6}, {0x89, 0x2030}, {0x8A, 0x0160}, {0x8B, 0x2039}, {0x8C, 0x0152}, {0x8D, 0x008D},
    {0x8E, 0x017D}, {0x8F, 0x008F}, {0x90, 0x0090}, {0x91, 0x2018}, {0x92, 0x2019}, {0x93, 0x201C}, {0x94, 0x201D},
    {0x95, 0x2022}, {0x96, 0x2013}, {0x97, 0x2014}, {0x98, 0x02DC}, {0x99, 0x2122}, {0x9A, 0x0161}, {0x9B, 0x203A},
    {0x9C, 0x0153}, {0x9D, 0x009D}, {0x9E, 0x017E}, {0x9F, 0x0178},
};
} // namespace

TEST(qelPlatformText, HighRowMapsAsWindows1252)
{
    for (const HighByte& row : HIGH_ROW)
    {
        // Puts the byte into any failure message, so a broken row can be named.
        SCOPED_TRACE(int(row.byte));
        // The byte goes in as char, which is negative for bytes of 0x80 and above where char is
        // signed. The conversion must still pick the right row.
        EXPECT_EQ(row.unit, platform::text::ansiToUtf16(static_cast<char>(row.byte)));
        EXPECT_EQ(static_cast<char>(row.byte), platform::text::utf16ToAnsi(row.unit));
    }
}

TEST(qelPlatformText, EveryByteRoundTrips)
{
    std::string all;
    for (int b = 0; b < 256; ++b)
    {
        all += static_cast<char>(b);
        const char16_t unit = platform::text::ansiToUtf16(static_cast<char>(b));
        // Only bytes outside 0x80 to 0x9F have the identity mapping. The bytes inside that range
        // are covered by the table test, and the round trip below still covers them.
        if (b < 0x80 || b >= 0xA0)
        {
            EXPECT_EQ(char16_t(b), unit) << b; // Latin-1 outside the high row
        }
        EXPECT_EQ(static_cast<char>(b), platform::text::utf16ToAnsi(unit)) << b;
    }
    // One unit per byte, so the unit buffer is exactly as long as the input.
    std::vector<char16_t> units(all.size());
    platform::text::ansiToUtf16(all.data(), static_cast<uint32>(all.size()), units.data());
    // Pre-filled with 'x', so a byte that the conversion failed to write shows up as a mismatch.
    std::string back(all.size(), 'x');
    // The buffer form returns how many bytes it wrote, which must be all 256 here.
    ASSERT_EQ(all.size(), platform::text::utf16ToAnsi(units.data(), static_cast<uint32>(units.size()), &back[0]));
    EXPECT_EQ(all, back);
}

TEST(qelPlatformText, CharactersOutsideTheCodePageBecomeQuestionMarks)
{
    // C1 controls that 1252 puts elsewhere, Latin Extended, CJK, a private-use unit, U+FFFF.
    for (char16_t unit :
         {char16_t(0x0080), char16_t(0x009F), char16_t(0x0100), char16_t(0x4E2D), char16_t(0xE000), char16_t(0xFFFF)})
    {
        EXPECT_EQ('?', platform::text::utf16ToAnsi(unit)) << int(unit);
    }
}

TEST(qelPlatformText, SurrogatesGiveOneQuestionMarkPerCharacter)
{
    struct Case
    {
        std::u16string units;
        std::string text;
    };
    const Case cases[] = {
        {u"a\U0001F600b", "a?b"},                                   // a pair is one character
        {std::u16string{u'a', char16_t(0xD800), u'b'}, "a?b"},      // lone high
        {std::u16string{char16_t(0xDC00), char16_t(0xD800)}, "??"}, // reversed: two lone ones
        {std::u16string{u'x', char16_t(0xD83D)}, "x?"},             // high at the end
    };
    for (const Case& c : cases)
    {
        // Sized to the unit count, the most bytes the conversion can write, then cut to the
        // returned count. For example, "a\U0001F600b" is four units but writes the three bytes
        // "a?b".
        std::string out(c.units.size(), '\0');
        const uint32 written =
            platform::text::utf16ToAnsi(c.units.data(), static_cast<uint32>(c.units.size()), &out[0]);
        out.resize(written);
        EXPECT_EQ(c.text, out);
    }
}

TEST(qelPlatformText, EmptyInputsWriteNothing)
{
    // A zero length with null pointers must return 0 and touch nothing. The call on the next line
    // passes only if it does not crash.
    EXPECT_EQ(0u, platform::text::utf16ToAnsi(nullptr, 0, nullptr));
    platform::text::ansiToUtf16(nullptr, 0, nullptr);
}
