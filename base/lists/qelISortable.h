#pragma once
// The base of every typed list of every library: a list that can be put in a caller's order.

#include "qelTypes.h"

namespace QELLIB
{
class qelIComparator;

class QEL_API qelISortable
{
public:
    // No state: copies and assignments copy nothing. Built and destroyed inline, so that the compiler
    // sees all that a list's constructor and destructor do (qelListT.h says why).
    qelISortable() {}
    qelISortable(const qelISortable& other);
    virtual ~qelISortable() {}
    qelISortable& operator=(const qelISortable& other);

    // Puts x before y wherever comparator.compare(&x, &y) < 0; not stable.
    virtual void sort(const qelIComparator& comparator) = 0;
};
} // namespace QELLIB
