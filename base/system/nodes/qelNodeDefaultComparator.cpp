/*
 * Address ordering: the special members have nothing to copy, and compare turns std::less into -1,
 * 0 or 1.
 */
#include "qelNodeDefaultComparator.h"

#include <functional>

namespace QELLIB
{
qelNodeDefaultComparator::qelNodeDefaultComparator() : qelNodeComparator()
{
}

qelNodeDefaultComparator::qelNodeDefaultComparator(const qelNodeDefaultComparator& other) : qelNodeComparator(other)
{
}

qelNodeDefaultComparator& qelNodeDefaultComparator::operator=(const qelNodeDefaultComparator&)
{
    return *this;
}

qelNodeDefaultComparator::~qelNodeDefaultComparator()
{
}

int qelNodeDefaultComparator::compare(const qelNode* a, const qelNode* b) const
{
    // std::less: a total order even for pointers into different objects.
    const std::less<const qelNode*> before;
    // For example, when a is below b the result is -1; for the same pointer neither is less, so
    // the result is 0.
    return before(a, b) ? -1 : (before(b, a) ? 1 : 0);
}
} // namespace QELLIB
