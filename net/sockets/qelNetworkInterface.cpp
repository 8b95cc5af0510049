/*
 * Defines the record's special members as defaulted, so copying and destroying work field by field
 * through each field's own members.
 */
#include "qelNetworkInterface.h"

namespace QELLIB
{
namespace net
{
qelNetworkInterface::qelNetworkInterface() = default;

qelNetworkInterface::qelNetworkInterface(const qelNetworkInterface& other) = default;

qelNetworkInterface::~qelNetworkInterface() = default;

qelNetworkInterface& qelNetworkInterface::operator=(const qelNetworkInterface& other) = default;
} // namespace net
} // namespace QELLIB
