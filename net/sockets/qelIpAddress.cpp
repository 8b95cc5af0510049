/*
 * Keeps an IPv4 address as four bytes and converts it to and from dotted text, one 32-bit value
 * and raw memory. Every text path ends in getIp, which reads base-10 numbers separated by '.'.
 * Equality compares the bytes directly, while ordering and validity go through toInetAddress.
 */
#include "qelIpAddress.h"

#include "internal/qelAddressText.h"

#include <cstdio>
#include <cstring>

namespace QELLIB
{
namespace net
{
const qelIpAddress qelIpAddress::NullAddress;
const qelIpAddress qelIpAddress::AnyAddress;
const qelIpAddress qelIpAddress::LocalHostAddress("127.0.0.1");

qelIpAddress::qelIpAddress() : mBytes{0, 0, 0, 0}
{
}

qelIpAddress::qelIpAddress(const qelIpAddress& other)
{
    std::memcpy(mBytes, other.mBytes, sizeof mBytes);
}

// Zeroed before reading, so any byte the reader does not write stays 0.
qelIpAddress::qelIpAddress(const char* text) : mBytes{0, 0, 0, 0}
{
    fromString(text);
}

qelIpAddress::~qelIpAddress() = default;

qelIpAddress& qelIpAddress::operator=(const char* text)
{
    fromString(text);
    return *this;
}

qelIpAddress& qelIpAddress::operator=(const qelIpAddress& other)
{
    std::memcpy(mBytes, other.mBytes, sizeof mBytes);
    return *this;
}

bool qelIpAddress::operator==(const char* text) const
{
    // The read's result is not checked: scratch starts at 0.0.0.0.
    qelIpAddress scratch;
    getIp(text, scratch);
    return *this == scratch;
}

bool qelIpAddress::operator==(const qelIpAddress& other) const
{
    return std::memcmp(mBytes, other.mBytes, sizeof mBytes) == 0;
}

bool qelIpAddress::operator!=(const char* text) const
{
    return !(*this == text);
}

bool qelIpAddress::operator!=(const qelIpAddress& other) const
{
    return !(*this == other);
}

bool qelIpAddress::operator<(const qelIpAddress& other) const
{
    return toInetAddress() < other.toInetAddress();
}

const unsigned char& qelIpAddress::operator[](uint32 index) const
{
    if (index >= sizeof mBytes)
    {
        internal::failAddressIndex("qelIpAddress", index, sizeof mBytes);
    }
    return mBytes[index];
}

unsigned char& qelIpAddress::operator[](uint32 index)
{
    if (index >= sizeof mBytes)
    {
        internal::failAddressIndex("qelIpAddress", index, sizeof mBytes);
    }
    return mBytes[index];
}

bool qelIpAddress::isValidIp() const
{
    return toInetAddress() != 0;
}

qelString qelIpAddress::toString() const
{
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", unsigned{mBytes[0]}, unsigned{mBytes[1]}, unsigned{mBytes[2]},
                  unsigned{mBytes[3]});
    return qelString(text);
}

uint32 qelIpAddress::toInetAddress() const
{
    uint32 value;
    // memcpy keeps the bytes in memory order and needs no alignment of mBytes.
    std::memcpy(&value, mBytes, sizeof value);
    return value;
}

void qelIpAddress::fromString(const char* text)
{
    getIp(text, *this);
}

void qelIpAddress::fromBinary(const void* bytes)
{
    // The caller must supply at least four readable bytes.
    std::memcpy(mBytes, bytes, sizeof mBytes);
}

bool qelIpAddress::isValidIp(const char* text)
{
    qelIpAddress scratch;
    return getIp(text, scratch);
}

bool qelIpAddress::getIp(const char* text, qelIpAddress& out)
{
    return internal::readAddressBytes(text, 10, '.', out.mBytes, sizeof out.mBytes);
}
} // namespace net
} // namespace QELLIB
