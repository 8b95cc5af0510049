/*
 * Instantiates QEL_ENUM_CLASS_IMPL for qelFileOperationFlag over the same rows the header
 * declares.
 */
#include "qelFileOperationFlag.h"

namespace QELLIB
{
QEL_ENUM_CLASS_IMPL(qelFileOperationFlag, QEL_FILE_OPERATION_FLAG_ROWS)
} // namespace QELLIB
