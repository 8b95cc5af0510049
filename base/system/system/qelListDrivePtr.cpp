/*
 * Instantiates the list template for drive pointers, matching the header's extern declaration;
 * copies duplicate the pointers, never the drives.
 */
#include "qelListDrivePtr.h"

#include "internal/qelListTImpl.h"

namespace QELLIB
{
template class qelListT<qelListDrivePtr, qelDrive*>;

qelListDrivePtr::qelListDrivePtr()
{
}

qelListDrivePtr::qelListDrivePtr(const qelListDrivePtr& other) : qelListT(other)
{
}

qelListDrivePtr& qelListDrivePtr::operator=(const qelListDrivePtr& other)
{
    qelListT::operator=(other);
    return *this;
}
} // namespace QELLIB
