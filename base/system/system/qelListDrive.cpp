/*
 * Instantiates the list template for drives held by value, matching the header's extern
 * declaration; copying forwards to the template.
 */
#include "qelListDrive.h"

#include "internal/qelListTImpl.h"

namespace QELLIB
{
template class qelListT<qelListDrive, qelDrive>;

qelListDrive::qelListDrive()
{
}

qelListDrive::qelListDrive(const qelListDrive& other) : qelListT(other)
{
}

qelListDrive& qelListDrive::operator=(const qelListDrive& other)
{
    qelListT::operator=(other);
    return *this;
}
} // namespace QELLIB
