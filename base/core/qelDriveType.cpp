/*
 * Instantiates the shared enum-class implementation for the six drive-type rows.
 */
#include "qelDriveType.h"

namespace QELLIB
{
QEL_ENUM_CLASS_IMPL(qelDriveType, QEL_DRIVE_TYPE_ROWS)
} // namespace QELLIB
