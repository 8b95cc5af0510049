#pragma once
// Objects that have a hash code.

#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelIHashable
{
public:
    virtual ~qelIHashable() {}
    virtual uint32 getHashCode() const = 0;

protected:
    // No state: copies and assignments copy nothing.
    // Inline for the same reason as qelISerializable's.
    qelIHashable() {}
    qelIHashable(const qelIHashable&) {}
    qelIHashable& operator=(const qelIHashable& other);
};
} // namespace QELLIB
