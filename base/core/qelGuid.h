#pragma once
// A 16-byte random identifier (version 4, variant 1 layout) with the text form
// "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" in lower-case hexadecimal.

#include "qelString.h"
#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelGuid
{
public:
    static constexpr uint32 mGuidSize = 16;

    qelGuid(); // a fresh random identifier
    qelGuid(const qelGuid& other);
    virtual ~qelGuid();
    qelGuid& operator=(const qelGuid& other);

    virtual void clear();
    virtual bool isNull() const;
    virtual void regenerate();
    virtual qelString toString() const;
    // Any text is accepted. Not exactly 36 characters (or null): the null identifier. Otherwise each
    // of the 16 digit pairs is read as base-16 on its own (what strtol takes of the two characters,
    // so non-digits give 0 or a partial value); the four separator positions are not looked at.
    virtual void fromString(const char* text);
    virtual bool operator==(const qelGuid& other) const;
    virtual bool operator!=(const qelGuid& other) const;

private:
    uint8 mBytes[mGuidSize]; // in the order the text form prints them
};
} // namespace QELLIB
