/*
 * Expands the enum implementation macro over the five schedule kinds.
 */
#include "ScheduleType.h"

namespace QELLIB
{
QEL_ENUM_CLASS_IMPL(ScheduleType, QEL_SCHEDULE_TYPE_ROWS)
} // namespace QELLIB
