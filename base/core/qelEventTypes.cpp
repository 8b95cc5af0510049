/*
 * Instantiates QEL_ENUM_CLASS_IMPL for qelEventTypes over the same rows the header declares.
 */
#include "qelEventTypes.h"

namespace QELLIB
{
QEL_ENUM_CLASS_IMPL(qelEventTypes, QEL_EVENT_TYPES_ROWS)
} // namespace QELLIB
