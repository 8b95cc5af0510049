/*
 * Emits the shared table of week days from QEL_WEEK_DAY_ROWS.
 */
#include "qelWeekDay.h"

namespace QELLIB
{
QEL_ENUM_CLASS_IMPL(qelWeekDay, QEL_WEEK_DAY_ROWS)
} // namespace QELLIB
