#pragma once
// Library-wide functions.

#include "qelTypes.h"
#include "qelVersion.h"

namespace QELLIB
{
class QEL_API qelGlobal
{
public:
    qelGlobal();
    qelGlobal(const qelGlobal& other);
    virtual ~qelGlobal();
    qelGlobal& operator=(const qelGlobal& other);

    // The low 32 bits of the pointer's value; the high bits of a 64-bit address are dropped, so
    // different pointers may give the same number.
    uint32 qelPtrToULong(const void* pointer);

    // This library's version, 2.0.0.437, with the flags All.
    static qelVersion getQelLibVersion();
};
} // namespace QELLIB
