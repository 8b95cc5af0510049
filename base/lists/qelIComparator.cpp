/*
 * Defines the stateless comparator base's special members out of line.
 */
#include "qelIComparator.h"

namespace QELLIB
{
qelIComparator::qelIComparator()
{
}

qelIComparator::qelIComparator(const qelIComparator&)
{
}

qelIComparator::~qelIComparator()
{
}

// Nothing to copy, so assignment just returns this object.
qelIComparator& qelIComparator::operator=(const qelIComparator&)
{
    return *this;
}
} // namespace QELLIB
