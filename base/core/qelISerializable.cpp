/*
 * Defines the serializable interface's out-of-line assignment, which copies nothing and returns
 * this object.
 */
#include "qelISerializable.h"

namespace QELLIB
{
qelISerializable& qelISerializable::operator=(const qelISerializable&)
{
    return *this;
}
} // namespace QELLIB
