#pragma once
// The goes-before predicate that a list's sort(const qelIComparator&) hands to its sort: x goes
// before y exactly when compare(&x, &y) is below 0. Built for one sort; keeps the comparator by
// address.
// Private to qelBase; not exported, not installed. Header-only: it is called per comparison.

#include "qelIComparator.h"

namespace QELLIB
{
class ComparatorAdaptor
{
public:
    explicit ComparatorAdaptor(const qelIComparator& comparator) : mComparator(&comparator) {}

    template <class T>
    bool operator()(const T& x, const T& y) const
    {
        return mComparator->compare(&x, &y) < 0;
    }

private:
    const qelIComparator* mComparator;
};
} // namespace QELLIB
