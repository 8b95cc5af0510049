#pragma once
// The reverse of another comparator, which it keeps by address and neither copies nor owns: the
// inner comparator must outlive every use of this one.
// Private to qelBase; not exported, not installed. Header-only, so the tests can call it: qelBase's
// internal symbols are hidden.

#include "qelIComparator.h"

#include <climits>

namespace QELLIB
{
class qelReverseComparator : public virtual qelIComparator
{
public:
    qelReverseComparator(const qelIComparator& inner) : qelIComparator(), mInner(&inner) {}

    // Built from another reverse comparator, this one reverses it, as from any comparator; an
    // ordinary copy would silently give the opposite order (reverse(reverse(c)) must order as c).
    qelReverseComparator(const qelReverseComparator& inner) : qelIComparator(), mInner(&inner) {}

    qelReverseComparator& operator=(const qelReverseComparator&) = delete;

    ~qelReverseComparator() override {}

    int compare(const void* a, const void* b) const override
    {
        const int result = mInner->compare(a, b);
        // -INT_MIN does not exist; INT_MAX keeps the sign reversed.
        return result == INT_MIN ? INT_MAX : -result;
    }

private:
    const qelIComparator* mInner;
};
} // namespace QELLIB
