// Reads arbitrary text as an IPv4 address, checking what always holds: an accepted text's four
// numbers, read again here on their own, are each at most 255 as written and are the address's
// bytes; its print reads back to the same address; a rejected text leaves the address alone and
// compares as 0.0.0.0. Any mismatch aborts, so the fuzzer reports it like a crash.
//
// Input: the text (read up to its first NUL, or to the end).

#include "qelIpAddress.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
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

// The number written at p after blanks and an optional '+', as it is written (saturating).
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
    check(std::isdigit(static_cast<unsigned char>(*p)));
    unsigned long long value = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p)
    {
        value = value > 1000 ? value : value * 10 + static_cast<unsigned>(*p - '0');
    }
    return value;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const net::qelIpAddress before("9.8.7.6");
    net::qelIpAddress address(before);
    const bool accepted = net::qelIpAddress::getIp(text.c_str(), address);
    check(accepted == net::qelIpAddress::isValidIp(text.c_str()));
    if (!accepted)
    {
        check(address == before);
        check(net::qelIpAddress(text.c_str()) == net::qelIpAddress::NullAddress);
        check(net::qelIpAddress() == text.c_str());
        return 0;
    }
    const char* p = text.c_str();
    for (uint32 i = 0; i < 4; ++i)
    {
        if (i > 0)
        {
            check(*p++ == '.');
        }
        const unsigned long long number = writtenNumber(p);
        check(number <= 255);
        check(number == address[i]);
    }
    const qelString printed = address.toString();
    net::qelIpAddress reread;
    check(net::qelIpAddress::getIp(printed.c_str(), reread));
    check(reread == address);
    check(reread.toString() == printed);
    check(address == text.c_str());
    return 0;
}
