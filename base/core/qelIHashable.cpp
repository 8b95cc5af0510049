/*
 * Defines the hashable interface's assignment out of line; it copies nothing and returns this
 * object.
 */
#include "qelIHashable.h"

namespace QELLIB
{
qelIHashable& qelIHashable::operator=(const qelIHashable&)
{
    return *this;
}
} // namespace QELLIB
