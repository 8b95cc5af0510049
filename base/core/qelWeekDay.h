#pragma once
// Day of the week, counted from Sunday = 1; the default 0 is no day and has the name "".

#include "qelBaseEnum.h"

#define QEL_WEEK_DAY_ROWS(ROW) \
    ROW(Sunday, 1) \
    ROW(Monday, 2) \
    ROW(Tuesday, 3) \
    ROW(Wednesday, 4) \
    ROW(Thursday, 5) \
    ROW(Friday, 6) \
    ROW(Saturday, 7)

namespace QELLIB
{
QEL_ENUM_CLASS(QEL_API, qelWeekDay, QEL_WEEK_DAY_ROWS);
} // namespace QELLIB
