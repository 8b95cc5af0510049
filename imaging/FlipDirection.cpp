/*
 * Expands the enum implementation macro for FlipDirection over the rows its header lists.
 */
#include "FlipDirection.h"

namespace QELLIB
{
QEL_ENUM_CLASS_IMPL(FlipDirection, QEL_FLIP_DIRECTION_ROWS)
} // namespace QELLIB
