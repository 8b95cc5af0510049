#pragma once
// Unit of a repetitive schedule.

#include "qelBaseEnum.h"

#define QEL_REPETITIVE_TYPE_ROWS(ROW) \
    ROW(Minutes, 0) \
    ROW(Hours, 1) \
    ROW(Days, 2) \
    ROW(Weeks, 3) \
    ROW(Months, 4)

namespace QELLIB
{
QEL_ENUM_CLASS(QEL_API, RepetitiveType, QEL_REPETITIVE_TYPE_ROWS);
} // namespace QELLIB
