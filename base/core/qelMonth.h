#pragma once
// Month of the year, counted from January = 1; the default 0 is no month and has the name "".

#include "qelBaseEnum.h"

#define QEL_MONTH_ROWS(ROW) \
    ROW(January, 1) \
    ROW(February, 2) \
    ROW(March, 3) \
    ROW(April, 4) \
    ROW(May, 5) \
    ROW(June, 6) \
    ROW(July, 7) \
    ROW(August, 8) \
    ROW(September, 9) \
    ROW(October, 10) \
    ROW(November, 11) \
    ROW(December, 12)

namespace QELLIB
{
QEL_ENUM_CLASS(QEL_API, qelMonth, QEL_MONTH_ROWS);
} // namespace QELLIB
