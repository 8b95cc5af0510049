/*
 * Expands the enum implementation macro over the five repetitive units.
 */
#include "RepetitiveType.h"

namespace QELLIB
{
QEL_ENUM_CLASS_IMPL(RepetitiveType, QEL_REPETITIVE_TYPE_ROWS)
} // namespace QELLIB
