/*
 * Keeps a six-byte hardware address and converts it to and from hyphenated text and raw memory, in
 * the same way as qelIpAddress. Every text path ends in getAddress, which reads base-16 numbers
 * separated by '-'. Equality, validity and copies all work on the bytes.
 */
#include "qelPhysicalAddress.h"

#include "internal/qelAddressText.h"

#include <cstdio>
#include <cstring>

namespace QELLIB
{
namespace net
{
// All six bytes are zero; isValidAddress compares against this value.
const qelPhysicalAddress qelPhysicalAddress::NullAddress;

qelPhysicalAddress::qelPhysicalAddress() : mBytes{0, 0, 0, 0, 0, 0}
{
}

qelPhysicalAddress::qelPhysicalAddress(const qelPhysicalAddress& other)
{
    std::memcpy(mBytes, other.mBytes, sizeof mBytes);
}

// Zeroed before reading, so any byte the reader does not write stays 0.
qelPhysicalAddress::qelPhysicalAddress(const char* text) : mBytes{0, 0, 0, 0, 0, 0}
{
    fromString(text);
}

qelPhysicalAddress::~qelPhysicalAddress() = default;

qelPhysicalAddress& qelPhysicalAddress::operator=(const char* text)
{
    fromString(text);
    return *this;
}

qelPhysicalAddress& qelPhysicalAddress::operator=(const qelPhysicalAddress& other)
{
    std::memcpy(mBytes, other.mBytes, sizeof mBytes);
    return *this;
}

bool qelPhysicalAddress::operator==(const char* text) const
{
    // The read's result is not checked; scratch starts all zero.
    qelPhysicalAddress scratch;
    getAddress(text, scratch);
    return *this == scratch;
}

bool qelPhysicalAddress::operator==(const qelPhysicalAddress& other) const
{
    return std::memcmp(mBytes, other.mBytes, sizeof mBytes) == 0;
}

bool qelPhysicalAddress::operator!=(const char* text) const
{
    return !(*this == text);
}

bool qelPhysicalAddress::operator!=(const qelPhysicalAddress& other) const
{
    return !(*this == other);
}

const unsigned char& qelPhysicalAddress::operator[](uint32 index) const
{
    // Any index of 6 or more goes to failAddressIndex before mBytes is touched.
    if (index >= sizeof mBytes)
    {
        internal::failAddressIndex("qelPhysicalAddress", index, sizeof mBytes);
    }
    return mBytes[index];
}

unsigned char& qelPhysicalAddress::operator[](uint32 index)
{
    if (index >= sizeof mBytes)
    {
        internal::failAddressIndex("qelPhysicalAddress", index, sizeof mBytes);
    }
    return mBytes[index];
}

bool qelPhysicalAddress::isValidAddress() const
{
    // Only the all-zero address is invalid; ff-ff-ff-ff-ff-ff counts as valid.
    return *this != NullAddress;
}

qelString qelPhysicalAddress::toString() const
{
    // Eighteen bytes hold six two-digit lowercase hex pairs and five hyphens (17 characters) plus
    // the NUL, for example 00-1a-2b-3c-4d-5e.
    char text[18];
    std::snprintf(text, sizeof text, "%02x-%02x-%02x-%02x-%02x-%02x", unsigned{mBytes[0]}, unsigned{mBytes[1]},
                  unsigned{mBytes[2]}, unsigned{mBytes[3]}, unsigned{mBytes[4]}, unsigned{mBytes[5]});
    return qelString(text);
}

void qelPhysicalAddress::fromString(const char* text)
{
    getAddress(text, *this);
}

void qelPhysicalAddress::fromBinary(const void* bytes)
{
    // The caller must supply at least six readable bytes.
    std::memcpy(mBytes, bytes, sizeof mBytes);
}

bool qelPhysicalAddress::isValidAddress(const char* text)
{
    qelPhysicalAddress scratch;
    return getAddress(text, scratch);
}

bool qelPhysicalAddress::getAddress(const char* text, qelPhysicalAddress& out)
{
    return internal::readAddressBytes(text, 16, '-', out.mBytes, sizeof out.mBytes);
}
} // namespace net
} // namespace QELLIB
