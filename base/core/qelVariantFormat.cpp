/*
 * Emits the shared table of variant formats from QEL_VARIANT_FORMAT_ROWS.
 */
#include "qelVariantFormat.h"

namespace QELLIB
{
QEL_ENUM_CLASS_IMPL(qelVariantFormat, QEL_VARIANT_FORMAT_ROWS)
} // namespace QELLIB
