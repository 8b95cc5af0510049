/*
 * Compiles the list template for qelProcess pointers once, here, to match the header's extern
 * template; copying and assignment only pass through to the base.
 */
#include "qelListProcessPtr.h"

#include "internal/qelListTImpl.h"

namespace QELLIB
{
template class qelListT<process::qelListProcessPtr, process::qelProcess*>;

namespace process
{
qelListProcessPtr::qelListProcessPtr()
{
}

qelListProcessPtr::qelListProcessPtr(const qelListProcessPtr& other) : qelListT(other)
{
}

qelListProcessPtr::~qelListProcessPtr()
{
}

qelListProcessPtr& qelListProcessPtr::operator=(const qelListProcessPtr& other)
{
    qelListT::operator=(other);
    return *this;
}
} // namespace process
} // namespace QELLIB
