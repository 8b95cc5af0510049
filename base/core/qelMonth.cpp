#include "qelMonth.h"

namespace QELLIB
{
QEL_ENUM_CLASS_IMPL(qelMonth, QEL_MONTH_ROWS)
} // namespace QELLIB
