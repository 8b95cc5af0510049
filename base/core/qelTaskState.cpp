/*
 * Implements the qelTaskState enum from the Play, Pause and Stop rows.
 */
#include "qelTaskState.h"

namespace QELLIB
{
QEL_ENUM_CLASS_IMPL(qelTaskState, QEL_TASK_STATE_ROWS)
} // namespace QELLIB
