#pragma once
// Memory helpers that need no object.

#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelMemory
{
public:
    qelMemory();
    qelMemory(const qelMemory& other);
    virtual ~qelMemory();
    qelMemory& operator=(const qelMemory& other);

    // Exchanges size bytes between two areas that must not overlap, through a temporary copy.
    // False, with nothing changed, when the temporary cannot be allocated; size 0 succeeds.
    static bool swap(void* first, void* second, uint32 size);
};
} // namespace QELLIB
