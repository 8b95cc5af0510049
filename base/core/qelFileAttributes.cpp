/*
 * Instantiates QEL_ENUM_CLASS_IMPL for qelFileAttributes over the same rows the header declares.
 */
#include "qelFileAttributes.h"

namespace QELLIB
{
QEL_ENUM_CLASS_IMPL(qelFileAttributes, QEL_FILE_ATTRIBUTES_ROWS)
} // namespace QELLIB
