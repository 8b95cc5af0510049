/*
 * Empty bodies for the interface's protected special members; the comparator has no state, so
 * copying does nothing.
 */
#include "qelNodeComparator.h"

namespace QELLIB
{
qelNodeComparator::qelNodeComparator()
{
}

qelNodeComparator::qelNodeComparator(const qelNodeComparator&)
{
}

qelNodeComparator& qelNodeComparator::operator=(const qelNodeComparator&)
{
    return *this;
}

qelNodeComparator::~qelNodeComparator()
{
}
} // namespace QELLIB
