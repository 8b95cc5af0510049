/*
 * Compiles the qelListT code for saver-pointer lists once, here, and defines the list's
 * constructors and assignment, which only forward to the qelListT base.
 */
#include "qelListImageSaverPtr.h"

#include "internal/qelListTImpl.h"

namespace QELLIB
{
template class qelListT<imaging::qelListImageSaverPtr, imaging::qelImageSaver*>;

namespace imaging
{
qelListImageSaverPtr::qelListImageSaverPtr()
{
}

qelListImageSaverPtr::qelListImageSaverPtr(const qelListImageSaverPtr& other) : qelListT(other)
{
}

qelListImageSaverPtr& qelListImageSaverPtr::operator=(const qelListImageSaverPtr& other)
{
    qelListT::operator=(other);
    return *this;
}
} // namespace imaging
} // namespace QELLIB
