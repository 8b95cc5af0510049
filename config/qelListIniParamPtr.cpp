#include "qelListIniParamPtr.h"

#include "internal/qelIniNameIndex.h"
#include "internal/qelListTImpl.h"

namespace QELLIB
{
template class qelListT<config::qelListIniParamPtr, config::INIPARAM*>;

namespace config
{
QEL_INI_RECORD_LIST_MEMBERS(qelListIniParamPtr, INIPARAM)
} // namespace config
} // namespace QELLIB
