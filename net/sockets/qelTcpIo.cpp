#include "qelTcpIo.h"

namespace QELLIB
{
QEL_ENUM_CLASS_IMPL(qelTcpIo, QEL_TCP_IO_ROWS)
} // namespace QELLIB
