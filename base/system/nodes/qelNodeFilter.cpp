/*
 * Empty bodies for the protected special members of a filter interface that holds no state;
 * copying does nothing.
 */
#include "qelNodeFilter.h"

namespace QELLIB
{
qelNodeFilter::qelNodeFilter()
{
}

qelNodeFilter::qelNodeFilter(const qelNodeFilter&)
{
}

qelNodeFilter& qelNodeFilter::operator=(const qelNodeFilter&)
{
    return *this;
}

qelNodeFilter::~qelNodeFilter()
{
}
} // namespace QELLIB
