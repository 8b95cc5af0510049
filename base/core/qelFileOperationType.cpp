/*
 * Instantiates QEL_ENUM_CLASS_IMPL for qelFileOperationType over the same rows the header
 * declares.
 */
#include "qelFileOperationType.h"

namespace QELLIB
{
QEL_ENUM_CLASS_IMPL(qelFileOperationType, QEL_FILE_OPERATION_TYPE_ROWS)
} // namespace QELLIB
