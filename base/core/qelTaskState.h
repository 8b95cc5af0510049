#pragma once
// State of a task.

#include "qelBaseEnum.h"

#define QEL_TASK_STATE_ROWS(ROW) \
    ROW(Play, 0) \
    ROW(Pause, 1) \
    ROW(Stop, 2)

namespace QELLIB
{
QEL_ENUM_CLASS(QEL_API, qelTaskState, QEL_TASK_STATE_ROWS);
} // namespace QELLIB
