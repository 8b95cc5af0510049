#pragma once
// Option of a shell file operation. The values are consecutive, not distinct bits.

#include "qelBaseEnum.h"

#define QEL_FILE_OPERATION_FLAG_ROWS(ROW) \
    ROW(DisplayProgress, 0) \
    ROW(ShowErrors, 1) \
    ROW(ShowConfirmation, 2) \
    ROW(Recycle, 3)

namespace QELLIB
{
QEL_ENUM_CLASS(QEL_API, qelFileOperationFlag, QEL_FILE_OPERATION_FLAG_ROWS);
} // namespace QELLIB
