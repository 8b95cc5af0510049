/*
 * Compiles the qelListT code for loader-pointer lists once, here, and defines the list's
 * constructors and assignment, which only forward to the qelListT base.
 */
#include "qelListImageLoaderPtr.h"

#include "internal/qelListTImpl.h"

namespace QELLIB
{
template class qelListT<imaging::qelListImageLoaderPtr, imaging::qelImageLoader*>;

namespace imaging
{
qelListImageLoaderPtr::qelListImageLoaderPtr()
{
}

qelListImageLoaderPtr::qelListImageLoaderPtr(const qelListImageLoaderPtr& other) : qelListT(other)
{
}

qelListImageLoaderPtr& qelListImageLoaderPtr::operator=(const qelListImageLoaderPtr& other)
{
    qelListT::operator=(other);
    return *this;
}
} // namespace imaging
} // namespace QELLIB
