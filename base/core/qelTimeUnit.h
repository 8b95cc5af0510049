#pragma once
// Unit of an amount of time added to a time.

#include "qelBaseEnum.h"

#define QEL_TIME_UNIT_ROWS(ROW) \
    ROW(Years, 0) \
    ROW(Months, 1) \
    ROW(Weeks, 2) \
    ROW(Days, 3) \
    ROW(Hours, 4) \
    ROW(Minutes, 5) \
    ROW(Seconds, 6) \
    ROW(Milliseconds, 7)

namespace QELLIB
{
QEL_ENUM_CLASS(QEL_API, qelTimeUnit, QEL_TIME_UNIT_ROWS);
} // namespace QELLIB
