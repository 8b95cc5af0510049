#include "qelListIniSectionPtr.h"

#include "internal/qelListTImpl.h"

namespace QELLIB
{
template class qelListT<config::qelListIniSectionPtr, config::INISECTION*>;

namespace config
{
qelListIniSectionPtr::qelListIniSectionPtr()
{
}

qelListIniSectionPtr::qelListIniSectionPtr(const qelListIniSectionPtr& other) : qelListT(other)
{
}

qelListIniSectionPtr& qelListIniSectionPtr::operator=(const qelListIniSectionPtr& other)
{
    qelListT::operator=(other);
    return *this;
}
} // namespace config
} // namespace QELLIB
