#pragma once
// Days of a daily schedule.

#include "qelBaseEnum.h"

#define QEL_DAILY_TYPE_ROWS(ROW) \
    ROW(Everyday, 0) \
    ROW(WeekDays, 1) \
    ROW(WeekEnds, 2)

namespace QELLIB
{
QEL_ENUM_CLASS(QEL_API, DailyType, QEL_DAILY_TYPE_ROWS);
} // namespace QELLIB
