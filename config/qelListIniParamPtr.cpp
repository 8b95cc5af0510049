#include "qelListIniParamPtr.h"

#include "internal/qelListTImpl.h"

namespace QELLIB
{
template class qelListT<config::qelListIniParamPtr, config::INIPARAM*>;

namespace config
{
qelListIniParamPtr::qelListIniParamPtr()
{
}

qelListIniParamPtr::qelListIniParamPtr(const qelListIniParamPtr& other) : qelListT(other)
{
}

qelListIniParamPtr& qelListIniParamPtr::operator=(const qelListIniParamPtr& other)
{
    qelListT::operator=(other);
    return *this;
}
} // namespace config
} // namespace QELLIB
