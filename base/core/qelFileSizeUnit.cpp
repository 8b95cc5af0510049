/*
 * Expands the enum-class implementation macro over the unit rows, Bytes through Terabytes.
 */
#include "qelFileSizeUnit.h"

namespace QELLIB
{
QEL_ENUM_CLASS_IMPL(qelFileSizeUnit, QEL_FILE_SIZE_UNIT_ROWS)
} // namespace QELLIB
