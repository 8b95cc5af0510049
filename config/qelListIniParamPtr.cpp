#include "qelListIniParamPtr.h"

#include "internal/qelListIniRecordPtrTImpl.h"
#include "internal/qelListTImpl.h"

namespace QELLIB
{
template class qelListT<config::qelListIniParamPtr, config::INIPARAM*>;

namespace config
{
template class qelListIniRecordPtrT<qelListIniParamPtr, INIPARAM>;

// The base marks both lists of a copy or an assignment.
qelListIniParamPtr::qelListIniParamPtr() = default;
qelListIniParamPtr::qelListIniParamPtr(const qelListIniParamPtr&) = default;
qelListIniParamPtr::~qelListIniParamPtr() = default;
qelListIniParamPtr& qelListIniParamPtr::operator=(const qelListIniParamPtr&) = default;
} // namespace config
} // namespace QELLIB
