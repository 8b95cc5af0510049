#pragma once
// Kind of a drive.

#include "qelBaseEnum.h"

#define QEL_DRIVE_TYPE_ROWS(ROW) \
    ROW(Fixed, 0) \
    ROW(Remote, 1) \
    ROW(CdRom, 2) \
    ROW(Removable, 3) \
    ROW(RamDisk, 4) \
    ROW(Unknown, 5)

namespace QELLIB
{
QEL_ENUM_CLASS(QEL_API, qelDriveType, QEL_DRIVE_TYPE_ROWS);
} // namespace QELLIB
