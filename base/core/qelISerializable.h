#pragma once
// Objects that write themselves into a serializer and read themselves back.

#include "qelTypes.h"

namespace QELLIB
{
class qelISerializer;

// No virtual destructor: objects are destroyed through their own class, never through this
// interface, so the destructor is protected to make a delete through it fail to compile.
// Implementers derive from it virtually.
class QEL_API qelISerializable
{
public:
    virtual void serializeTo(qelISerializer& serializer) const = 0;
    virtual void deserializeFrom(qelISerializer& serializer) = 0;

protected:
    // Inline: every string and list builds these, and a call into the library for an empty body
    // would cost more than the rest of a short string's construction.
    qelISerializable() {}
    qelISerializable(const qelISerializable&) {}
    qelISerializable& operator=(const qelISerializable& other);
    ~qelISerializable() {}
};
} // namespace QELLIB
