#pragma once
// An IPv4 address: four bytes in text order (192.168.1.10 holds 192, 168, 1, 10), which is also the
// order of the platform's socket address. A value: copies are deep, no platform resource is held.
// Texts are read as "n.n.n.n" with decimal numbers of at most 255 each; blanks before a number and
// a '+' sign are allowed, a '-' sign rejects the text, and text after the fourth number is ignored.

#include "qelString.h"
#include "qelTypes.h"

namespace QELLIB
{
namespace net
{
class QEL_API qelIpAddress
{
public:
    static const qelIpAddress NullAddress;      // 0.0.0.0
    static const qelIpAddress AnyAddress;       // 0.0.0.0, the address that binds every adapter
    static const qelIpAddress LocalHostAddress; // 127.0.0.1

    qelIpAddress();                          // 0.0.0.0
    qelIpAddress(const qelIpAddress& other); // copies the four bytes
    qelIpAddress(const char* text);          // the text's address, 0.0.0.0 when it is unreadable
    virtual ~qelIpAddress();

    // Reads the text; an unreadable text leaves the value unchanged.
    virtual qelIpAddress& operator=(const char* text);
    virtual qelIpAddress& operator=(const qelIpAddress& other);
    // Compares with the text's address, an unreadable text counting as 0.0.0.0.
    virtual bool operator==(const char* text) const;
    virtual bool operator==(const qelIpAddress& other) const;
    virtual bool operator!=(const char* text) const;
    virtual bool operator!=(const qelIpAddress& other) const;
    // Orders by toInetAddress() as unsigned numbers (the fourth byte weighs most on this platform).
    virtual bool operator<(const qelIpAddress& other) const;
    // The byte at a position 0 to 3; any other position ends the process with a message.
    virtual const unsigned char& operator[](uint32 index) const;
    virtual unsigned char& operator[](uint32 index);
    virtual bool isValidIp() const;             // false only for 0.0.0.0
    virtual qelString toString() const;         // "n.n.n.n", without leading zeros
    virtual uint32 toInetAddress() const;       // the four bytes as one value, in memory order
    virtual void fromString(const char* text);  // as operator=(const char*)
    virtual void fromBinary(const void* bytes); // copies four bytes in order

    static bool isValidIp(const char* text);                // whether getIp reads the text
    static bool getIp(const char* text, qelIpAddress& out); // false, out unchanged, when unreadable

private:
    unsigned char mBytes[4];
};
} // namespace net
} // namespace QELLIB
