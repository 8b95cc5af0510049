// Reads arbitrary text as a hardware address, checking what always holds: an accepted text's six
// numbers, read again here on their own, are each at most 255 as written and are the address's
// bytes; its print (17 lower-case characters) reads back to the same address; a rejected text
// leaves the address alone. Any mismatch aborts, so the fuzzer reports it like a crash.
//
// Input: the text (read up to its first NUL, or to the end).

#include "qelPhysicalAddress.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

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

// The hexadecimal number written at p after blanks, an optional '+' and an optional 0x, as it is
// written (saturating).
unsigned long long writtenNumber(const char*& p)
{
    while (std::isspace(static_cast<unsigned char>(*p)))
    {
        ++p;
    }
    check(*p != '-');
    if (*p == '+')
    {
        ++p;
    }
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && std::isxdigit(static_cast<unsigned char>(p[2])))
    {
        p += 2;
    }
    check(std::isxdigit(static_cast<unsigned char>(*p)));
    unsigned long long value = 0;
    for (; std::isxdigit(static_cast<unsigned char>(*p)); ++p)
    {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
        const unsigned digit = c <= '9' ? static_cast<unsigned>(c - '0') : static_cast<unsigned>(c - 'a' + 10);
        value = value > 1000 ? value : value * 16 + digit;
    }
    return value;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const net::qelPhysicalAddress before("01-02-03-04-05-06");
    net::qelPhysicalAddress address(before);
    const bool accepted = net::qelPhysicalAddress::getAddress(text.c_str(), address);
    check(accepted == net::qelPhysicalAddress::isValidAddress(text.c_str()));
    if (!accepted)
    {
        check(address == before);
        check(net::qelPhysicalAddress(text.c_str()) == net::qelPhysicalAddress::NullAddress);
        return 0;
    }
    const char* p = text.c_str();
    for (uint32 i = 0; i < 6; ++i)
    {
        if (i > 0)
        {
            check(*p++ == '-');
        }
        const unsigned long long number = writtenNumber(p);
        check(number <= 255);
        check(number == address[i]);
    }
    const qelString printed = address.toString();
    check(std::strlen(printed.c_str()) == 17);
    net::qelPhysicalAddress reread;
    check(net::qelPhysicalAddress::getAddress(printed.c_str(), reread));
    check(reread == address);
    check(reread.toString() == printed);
    check(address == text.c_str());
    return 0;
}
