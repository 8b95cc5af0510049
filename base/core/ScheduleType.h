#pragma once
// Kind of a schedule. Montly, without an h, is both the constant and the name that is
// written and parsed; Monthly matches no row.

#include "qelBaseEnum.h"

#define QEL_SCHEDULE_TYPE_ROWS(ROW) \
    ROW(Unique, 0) \
    ROW(Repetitive, 1) \
    ROW(Daily, 2) \
    ROW(Weekly, 3) \
    ROW(Montly, 4)

namespace QELLIB
{
QEL_ENUM_CLASS(QEL_API, ScheduleType, QEL_SCHEDULE_TYPE_ROWS);
} // namespace QELLIB
