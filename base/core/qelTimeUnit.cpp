/*
 * Expands the enum-class implementation macro over the qelTimeUnit rows.
 */
#include "qelTimeUnit.h"

namespace QELLIB
{
QEL_ENUM_CLASS_IMPL(qelTimeUnit, QEL_TIME_UNIT_ROWS)
} // namespace QELLIB
