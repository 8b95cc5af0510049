#pragma once
// Unit of a readable file size.

#include "qelBaseEnum.h"

#define QEL_FILE_SIZE_UNIT_ROWS(ROW) \
    ROW(Bytes, 0) \
    ROW(Kilobytes, 1) \
    ROW(Megabytes, 2) \
    ROW(Gigabytes, 3) \
    ROW(Terabytes, 4)

namespace QELLIB
{
QEL_ENUM_CLASS(QEL_API, qelFileSizeUnit, QEL_FILE_SIZE_UNIT_ROWS);
} // namespace QELLIB
