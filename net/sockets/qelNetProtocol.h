#pragma once
// The transport protocol of a socket: TCP (streams) or UDP (datagrams).

#include "qelBaseEnum.h"

#define QEL_NET_PROTOCOL_ROWS(ROW) \
    ROW(TCP, 0) \
    ROW(UDP, 1)

namespace QELLIB
{
namespace net
{
QEL_ENUM_CLASS(QEL_API, qelNetProtocol, QEL_NET_PROTOCOL_ROWS);
} // namespace net
} // namespace QELLIB
