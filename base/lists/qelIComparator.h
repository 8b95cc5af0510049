#pragma once
// An order of list elements chosen by the caller. The elements arrive by address: for a list of T
// each address is a const T*, for a list of pointers the address of a stored pointer.

#include "qelTypes.h"

namespace QELLIB
{
class QEL_API qelIComparator
{
public:
    // No state: copies and assignments copy nothing.
    qelIComparator();
    qelIComparator(const qelIComparator& other);
    virtual ~qelIComparator();
    qelIComparator& operator=(const qelIComparator& other);

    // Below 0 when the element at a goes before the one at b, 0 when they are equivalent, above 0
    // when it goes after. Only the sign counts. The answers must form a strict weak order while a
    // sort runs; a list sorted with one that does not keeps every element, in some order.
    virtual int compare(const void* a, const void* b) const = 0;
};
} // namespace QELLIB
