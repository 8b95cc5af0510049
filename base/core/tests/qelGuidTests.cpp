#include "qelGuid.h"
#include "qelRandom.h"
#include "internal/qelRandomSeams.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace QELLIB;

namespace
{
const char NULL_TEXT[] = "00000000-0000-0000-0000-000000000000";

std::string text(const qelGuid& guid)
{
    const qelString s = guid.toString();
    return std::string(s.c_str(), s.size());
}

std::string parsedText(const char* from)
{
    qelGuid guid;
    guid.fromString(from);
    return text(guid);
}

// Counts the clears that reach the virtual slot.
class CountingGuid : public qelGuid
{
public:
    void clear() override
    {
        ++mClears;
        qelGuid::clear();
    }
    int mClears = 0;
};
} // namespace

TEST(qelGuid, ClearedPrintsZerosAndIsNull)
{
    static_assert(qelGuid::mGuidSize == 16, "16 bytes");
    qelGuid guid;
    EXPECT_FALSE(guid.isNull());
    guid.clear();
    EXPECT_TRUE(guid.isNull());
    EXPECT_EQ(NULL_TEXT, text(guid));
}

TEST(qelGuid, FreshIdentifiersHaveTheVersionFourLayout)
{
    std::set<std::string> seen;
    for (int i = 0; i < 500; ++i)
    {
        qelGuid guid;
        if (i % 2 == 1)
        {
            guid.regenerate();
        }
        const std::string t = text(guid);
        ASSERT_EQ(36U, t.size());
        for (size_t p = 0; p < t.size(); ++p)
        {
            if (p == 8 || p == 13 || p == 18 || p == 23)
            {
                ASSERT_EQ('-', t[p]) << t;
            }
            else
            {
                ASSERT_NE(std::string::npos, std::string("0123456789abcdef").find(t[p])) << t;
            }
        }
        ASSERT_EQ('4', t[14]) << t;
        ASSERT_NE(std::string::npos, std::string("89ab").find(t[19])) << t;
        seen.insert(t);
    }
    EXPECT_EQ(500U, seen.size());
}

TEST(qelGuid, RegenerateTakesTheLowBytesOfSixteenWords)
{
    // For fixed seeds: the text, and the generator's next word, which shows that exactly sixteen
    // words were taken. Bytes 6 and 8 carry the version and variant bits over the drawn ones.
    struct Case
    {
        uint32 seed;
        const char* text;
        uint32 next;
    };
    const Case cases[] = {
        {1, "25eb8c48-ff89-4b85-8fc0-9081cc47edfc", 1704103302U},
        {2, "a80fed48-162b-424b-a807-a2b15f4bd52f", 1287007039U},
        {3, "6a98f983-b8c8-4015-bd93-ca6bf9a98a95", 221049975U},
        {4, "7aaeb7c5-8168-47c8-b289-3afc676d5e37", 1086550967U},
        {5, "63ceefbd-e676-4049-88e4-e7be9b709ed0", 1274748423U},
        {6, "8ac9e3d4-6a6d-4f6a-903e-19014b4db91a", 1440565743U},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("seed " + std::to_string(c.seed));
        seams::reseedRandomWord(c.seed);
        qelGuid guid; // the constructor regenerates
        EXPECT_EQ(c.text, text(guid));
        EXPECT_EQ(c.next, qelRandom::getUInt32()) << "took other than 16 words";

        seams::reseedRandomWord(c.seed);
        guid.clear();
        guid.regenerate();
        EXPECT_EQ(c.text, text(guid));
    }
}

TEST(qelGuid, CopiesCompareByteWise)
{
    qelGuid a;
    qelGuid b(a);
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);
    qelGuid c;
    EXPECT_TRUE(a != c);
    EXPECT_FALSE(a == c);
    c = a;
    EXPECT_EQ(text(a), text(c));
    const qelGuid& same = c;
    c = same;
    EXPECT_TRUE(a == c);
    c.fromString("00000000-0000-0000-0000-000000000001");
    qelGuid d;
    d.clear();
    EXPECT_TRUE(c != d); // the last byte counts too
}

TEST(qelGuid, FromStringReadsEachPairOnItsOwn)
{
    struct Case
    {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        // Well formed: the text itself. Pairs run straight into the next, so reading past the
        // pair would take the wrong digits.
        {"1a2b3c4d-5e6f-4a8b-9cad-beefcafe0123", "1a2b3c4d-5e6f-4a8b-9cad-beefcafe0123"},
        {"12345678-9abc-def0-1234-56789abcdef0", "12345678-9abc-def0-1234-56789abcdef0"},
        {"ffffffff-ffff-ffff-ffff-ffffffffffff", "ffffffff-ffff-ffff-ffff-ffffffffffff"},
        {NULL_TEXT, NULL_TEXT},
        // Upper case gives the same bytes.
        {"1A2B3C4D-5E6F-4A8B-9CAD-BEEFCAFE0123", "1a2b3c4d-5e6f-4a8b-9cad-beefcafe0123"},
        // The separator positions are not looked at.
        {"12345678x9abcydef0z1234_56789abcdef0", "12345678-9abc-def0-1234-56789abcdef0"},
        {"1234567809abc0def001234056789abcdef0", "12345678-9abc-def0-1234-56789abcdef0"},
        // Pairs that are not two digits: what strtol takes of the two characters alone.
        {"1g1xg1zz-0g0g-0g0g-0g0g-0g0g0g0g0g0g", "01010000-0000-0000-0000-000000000000"},
        {" f"
         "+f"
         "-1"
         " 1"
         "-"
         "+0"
         "0 "
         "-"
         "x1"
         "x2"
         "-"
         "\t7"
         "\n7"
         "-"
         "\r7"
         "\x01"
         "7"
         "\xff"
         "7"
         "7\xff"
         "-0"
         "-f",
         "0f0fff01-0000-0000-0707-0700000700f1"},
        {"0x0x0x0x-0x0x-0x0x-0x0x-0x0x0x0x0x0x", NULL_TEXT},
        // Wrong lengths give the null identifier.
        {"12345678-9abc-def0-1234-56789abcdef", NULL_TEXT},
        {"12345678-9abc-def0-1234-56789abcdef01", NULL_TEXT},
        {"", NULL_TEXT},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.expected, parsedText(c.text)) << "from '" << c.text << "'";
    }

    // The length ends at the first NUL.
    const char embedded[] = "12345678-9abc-def0\0"
                            "1234-56789abcdef0";
    EXPECT_EQ(NULL_TEXT, parsedText(embedded));
}

TEST(qelGuid, FromStringClearsFirstThroughTheVirtualSlot)
{
    CountingGuid guid;
    guid.fromString("12345678-9abc-def0-1234-56789abcdef0");
    EXPECT_EQ(1, guid.mClears);
    EXPECT_EQ("12345678-9abc-def0-1234-56789abcdef0", text(guid));

    guid.fromString(nullptr); // no text: the null identifier
    EXPECT_EQ(2, guid.mClears);
    EXPECT_TRUE(guid.isNull());
}

TEST(qelGuid, TextFormRoundTrips)
{
    for (int i = 0; i < 200; ++i)
    {
        qelGuid original;
        const qelString t = original.toString();
        qelGuid copy;
        copy.fromString(t.c_str());
        ASSERT_TRUE(copy == original) << t.c_str();
    }
}
