/*
 * Expands the enum implementation macro over the three daily-schedule rows.
 */
#include "DailyType.h"

namespace QELLIB
{
QEL_ENUM_CLASS_IMPL(DailyType, QEL_DAILY_TYPE_ROWS)
} // namespace QELLIB
