#pragma once
// The natural order of T by its own == and <, as a comparator. qelBase uses it over qelString.
// Private to qelBase; not exported, not installed. Header-only, so the tests can call it: qelBase's
// internal symbols are hidden.

#include "qelIComparator.h"

namespace QELLIB
{
template <class T>
class qelDefaultComparator : public virtual qelIComparator
{
public:
    qelDefaultComparator() {}

    ~qelDefaultComparator() override {}

    // Exactly -1, 0 or 1; 0 also when either address is null.
    int compare(const void* a, const void* b) const override
    {
        if (a == nullptr || b == nullptr)
        {
            return 0;
        }
        const T& x = *static_cast<const T*>(a);
        const T& y = *static_cast<const T*>(b);
        if (x == y)
        {
            return 0;
        }
        return x < y ? -1 : 1;
    }
};
} // namespace QELLIB
