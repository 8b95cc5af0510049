#pragma once
// A 6-byte hardware address in text order (byte 0 is the first pair of "00-1a-2b-3c-4d-5e"). A value:
// copies are deep. Texts are read as six hexadecimal numbers of at most 255 each, joined by '-';
// blanks before a number, a '+' sign and a 0x prefix are allowed, a '-' sign rejects the text, and
// text after the sixth number is ignored. Addresses have no order.

#include "qelString.h"
#include "qelTypes.h"

namespace QELLIB
{
namespace net
{
class QEL_API qelPhysicalAddress
{
public:
    static const qelPhysicalAddress NullAddress; // 00-00-00-00-00-00

    qelPhysicalAddress();                                // all six bytes 0
    qelPhysicalAddress(const qelPhysicalAddress& other); // copies the six bytes
    qelPhysicalAddress(const char* text);                // the text's address, the null address when it is unreadable
    virtual ~qelPhysicalAddress();

    // Reads the text; an unreadable text leaves the value unchanged.
    virtual qelPhysicalAddress& operator=(const char* text);
    virtual qelPhysicalAddress& operator=(const qelPhysicalAddress& other);
    // Compares with the text's address, an unreadable text counting as the null address.
    virtual bool operator==(const char* text) const;
    virtual bool operator==(const qelPhysicalAddress& other) const;
    virtual bool operator!=(const char* text) const;
    virtual bool operator!=(const qelPhysicalAddress& other) const;
    // The byte at a position 0 to 5; any other position ends the process with a message.
    virtual const unsigned char& operator[](uint32 index) const;
    virtual unsigned char& operator[](uint32 index);
    virtual bool isValidAddress() const;        // false only when all six bytes are 0
    virtual qelString toString() const;         // "xx-xx-xx-xx-xx-xx", lower-case, two digits each
    virtual void fromString(const char* text);  // as operator=(const char*)
    virtual void fromBinary(const void* bytes); // copies six bytes in order

    static bool isValidAddress(const char* text);                      // whether getAddress reads it
    static bool getAddress(const char* text, qelPhysicalAddress& out); // false, out unchanged, if not

private:
    unsigned char mBytes[6];
};
} // namespace net
} // namespace QELLIB
