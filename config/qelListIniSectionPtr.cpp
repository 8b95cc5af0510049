#include "qelListIniSectionPtr.h"

#include "internal/qelIniNameIndex.h"
#include "internal/qelListTImpl.h"

namespace QELLIB
{
template class qelListT<config::qelListIniSectionPtr, config::INISECTION*>;

namespace config
{
QEL_INI_RECORD_LIST_MEMBERS(qelListIniSectionPtr, INISECTION)
} // namespace config
} // namespace QELLIB
