#include "qelILockable.h"

namespace QELLIB
{
// Out of line so the interface's type information lives once, in this library.
qelILockable::~qelILockable() = default;
} // namespace QELLIB
