#include "qelNetProtocol.h"

namespace QELLIB
{
namespace net
{
QEL_ENUM_CLASS_IMPL(qelNetProtocol, QEL_NET_PROTOCOL_ROWS)
} // namespace net
} // namespace QELLIB
