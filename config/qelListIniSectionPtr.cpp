#include "qelListIniSectionPtr.h"

#include "internal/qelListIniRecordPtrTImpl.h"
#include "internal/qelListTImpl.h"

namespace QELLIB
{
template class qelListT<config::qelListIniSectionPtr, config::INISECTION*>;

namespace config
{
template class qelListIniRecordPtrT<qelListIniSectionPtr, INISECTION>;

// The base marks both lists of a copy or an assignment.
qelListIniSectionPtr::qelListIniSectionPtr() = default;
qelListIniSectionPtr::qelListIniSectionPtr(const qelListIniSectionPtr&) = default;
qelListIniSectionPtr::~qelListIniSectionPtr() = default;
qelListIniSectionPtr& qelListIniSectionPtr::operator=(const qelListIniSectionPtr&) = default;
} // namespace config
} // namespace QELLIB
