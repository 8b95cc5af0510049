#pragma once
// The direction of a TCP shutdown: sending, receiving or both. A value outside the rows (0, the
// default) counts as both.

#include "qelBaseEnum.h"

#define QEL_TCP_IO_ROWS(ROW) \
    ROW(Send, 1) \
    ROW(Receive, 2) \
    ROW(Both, 4)

namespace QELLIB
{
QEL_ENUM_CLASS(QEL_API, qelTcpIo, QEL_TCP_IO_ROWS);
} // namespace QELLIB

// TCP sockets name the direction from the global namespace as well.
using QELLIB::qelTcpIo;
