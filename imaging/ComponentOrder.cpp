#include "ComponentOrder.h"

namespace QELLIB
{
namespace imaging
{
QEL_ENUM_CLASS_IMPL(ComponentOrder, QEL_COMPONENT_ORDER_ROWS)
} // namespace imaging
} // namespace QELLIB
