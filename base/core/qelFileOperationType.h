#pragma once
// Kind of a shell file operation.

#include "qelBaseEnum.h"

#define QEL_FILE_OPERATION_TYPE_ROWS(ROW) \
    ROW(Copy, 0) \
    ROW(Move, 1) \
    ROW(Delete, 2) \
    ROW(Rename, 3)

namespace QELLIB
{
QEL_ENUM_CLASS(QEL_API, qelFileOperationType, QEL_FILE_OPERATION_TYPE_ROWS);
} // namespace QELLIB
