/*
 * Checks the six-byte physical address type: parsing of dash-separated text, lowercase two-digit
 * printing, byte access, comparison with addresses and with texts, copying, and ending the process
 * on a byte position past the sixth. Parsing is driven through every entry point for each input,
 * so the static check, getAddress, assignment, fromString and the text constructor must all agree.
 */
#include "qelPhysicalAddress.h"

#include <gtest/gtest.h>

#include <string>

using QELLIB::uint32;
using QELLIB::net::qelPhysicalAddress;

namespace
{
// Converts toString's result to std::string so results compare directly with literals.
std::string text(const qelPhysicalAddress& address)
{
    return std::string(address.toString().c_str());
}
} // namespace

TEST(qelPhysicalAddressTest, ParsesTexts)
{
    struct Case
    {
        const char* text;
        bool accepted;
        const char* printed; // when accepted
    };
    // Accepted texts show the field rules: hex digits in either case, one or two significant
    // digits, an optional 0x prefix, leading blanks or a plus sign, and extra leading zeros. Only
    // six fields are read, and trailing characters after the sixth field's digits are ignored, so
    // 6g reads as 06. Rejected texts have fewer than six fields, a field above ff, a minus sign,
    // colons, a blank, sign or bare prefix right before a dash, or no text at all.
    const Case cases[] = {
        {"00-1A-2b-3c-4D-5e", true, "00-1a-2b-3c-4d-5e"},
        {"00-00-00-00-00-00", true, "00-00-00-00-00-00"},
        {"ff-FF-fF-Ff-ff-ff", true, "ff-ff-ff-ff-ff-ff"},
        {"0-1-2-3-4-5", true, "00-01-02-03-04-05"},
        {"0x0a-0X0B-c-d-e-f", true, "0a-0b-0c-0d-0e-0f"},
        {" 1-\t2- 3-+4-+a- b", true, "01-02-03-04-0a-0b"},
        {"00000000ff-1-2-3-4-5", true, "ff-01-02-03-04-05"},
        {"11-22-33-44-55-66-77", true, "11-22-33-44-55-66"},
        {"11-22-33-44-55-66 rest", true, "11-22-33-44-55-66"},
        {"11-22-33-44-55-6g", true, "11-22-33-44-55-06"},
        {"11-22-33-44-55-0x", true, "11-22-33-44-55-00"},
        // Rejected.
        {"00-1a-2b-3c-4d", false, nullptr},
        {"100-00-00-00-00-00", false, nullptr},
        {"00-00-00-00-00-100", false, nullptr},
        {"00-00-00-00-00-fffffffffffffffffffff", false, nullptr},
        {"-1-00-00-00-00-00", false, nullptr},
        {"00-00-00-00-00--0", false, nullptr},
        {"00:11:22:33:44:55", false, nullptr},
        {"gg-00-00-00-00-00", false, nullptr},
        {"00 -11-22-33-44-55", false, nullptr},
        {"0x-11-22-33-44-55", false, nullptr},
        {"+-11-22-33-44-55-66", false, nullptr},
        {"", false, nullptr},
        {nullptr, false, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text == nullptr ? "(null)" : c.text);
        EXPECT_EQ(c.accepted, qelPhysicalAddress::isValidAddress(c.text));
        // out starts non-zero so that a rejection is seen to leave it untouched, whereas the text
        // constructor falls back to all zeros.
        qelPhysicalAddress out("01-02-03-04-05-06");
        EXPECT_EQ(c.accepted, qelPhysicalAddress::getAddress(c.text, out));
        EXPECT_EQ(c.accepted ? c.printed : "01-02-03-04-05-06", text(out));

        // Assignment and fromString are compared with out, so on rejection they too must keep
        // 01-02-03-04-05-06.
        qelPhysicalAddress assigned("01-02-03-04-05-06");
        assigned = c.text;
        EXPECT_TRUE(assigned == out);
        qelPhysicalAddress read("01-02-03-04-05-06");
        read.fromString(c.text);
        EXPECT_TRUE(read == out);
        EXPECT_EQ(c.accepted ? c.printed : "00-00-00-00-00-00", text(qelPhysicalAddress(c.text)));
    }
}

TEST(qelPhysicalAddressTest, PrintsAndReadsBytes)
{
    // Bytes above 0x7f and below 0x10 check that printing treats bytes as unsigned and pads them
    // to two digits.
    const unsigned char bytes[6] = {0x00, 0x1a, 0xff, 0x80, 0x09, 0x10};
    qelPhysicalAddress address;
    address.fromBinary(bytes);
    EXPECT_EQ("00-1a-ff-80-09-10", text(address));
    for (uint32 i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(bytes[i], address[i]);
    }
    address[5] = 0xab;
    const qelPhysicalAddress& constant = address;
    EXPECT_EQ(0xab, constant[5]);
    EXPECT_EQ("00-1a-ff-80-09-ab", text(address));
    // Printed text must parse back to the same bytes.
    EXPECT_TRUE(qelPhysicalAddress(text(address).c_str()) == address);
}

TEST(qelPhysicalAddressTest, ConstantsAndValidity)
{
    EXPECT_EQ("00-00-00-00-00-00", text(qelPhysicalAddress::NullAddress));
    EXPECT_EQ("00-00-00-00-00-00", text(qelPhysicalAddress()));
    // The all-zero address is the only one here reported invalid; a single set bit in the first or
    // last byte is enough to make it valid.
    EXPECT_FALSE(qelPhysicalAddress::NullAddress.isValidAddress());
    EXPECT_TRUE(qelPhysicalAddress("00-00-00-00-00-01").isValidAddress());
    EXPECT_TRUE(qelPhysicalAddress("80-00-00-00-00-00").isValidAddress());
}

TEST(qelPhysicalAddressTest, Compares)
{
    struct Case
    {
        const char* left;
        const char* right;
        bool equal;
    };
    // Comparing with a text parses the text first; an unparsable text compares as all zeros, so it
    // equals the null address but not 00-00-00-00-00-01.
    const Case cases[] = {
        {"00-1a-2b-3c-4d-5e", "00-1A-2B-3C-4D-5E", true},  {"00-1a-2b-3c-4d-5e", "00-1a-2b-3c-4d-5f", false},
        {"01-00-00-00-00-00", "00-00-00-00-00-01", false}, {"00-00-00-00-00-00", "not an address", true},
        {"00-00-00-00-00-01", "not an address", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.left) + " vs " + c.right);
        const qelPhysicalAddress left(c.left);
        const qelPhysicalAddress right(c.right);
        EXPECT_EQ(c.equal, left == right);
        EXPECT_EQ(!c.equal, left != right);
        EXPECT_EQ(c.equal, left == c.right);
        EXPECT_EQ(!c.equal, left != c.right);
    }
}

TEST(qelPhysicalAddressTest, CopiesAreIndependent)
{
    qelPhysicalAddress source("01-02-03-04-05-06");
    qelPhysicalAddress copy(source);
    copy[0] = 0xee;
    EXPECT_EQ("01-02-03-04-05-06", text(source));
    EXPECT_EQ("ee-02-03-04-05-06", text(copy));
    qelPhysicalAddress assigned;
    assigned = source;
    source[5] = 0;
    EXPECT_EQ("01-02-03-04-05-06", text(assigned));
    // Text assignment returns the object itself, so assignments can chain.
    EXPECT_EQ(&assigned, &(assigned = "aa-bb-cc-dd-ee-ff"));
    EXPECT_EQ("aa-bb-cc-dd-ee-ff", text(assigned));
}

TEST(qelPhysicalAddressDeathTest, PositionOutsideTheAddressEndsTheProcess)
{
    // 6 is the first position past the end, and 0xFFFFFFFF checks that a huge position does not
    // wrap into range. Both the writable and the const operator must end the process with a
    // message containing "out of range".
    const uint32 positions[] = {6, 7, 0xFFFFFFFFu};
    for (uint32 position : positions)
    {
        SCOPED_TRACE(position);
        qelPhysicalAddress address;
        const qelPhysicalAddress& constant = address;
        EXPECT_DEATH(address[position] = 1, "out of range");
        EXPECT_DEATH((void)constant[position], "out of range");
    }
}
