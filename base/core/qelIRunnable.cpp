#include "qelIRunnable.h"

namespace QELLIB
{
// Out of line so the interface's type information lives once, in this library.
qelIRunnable::~qelIRunnable() = default;
} // namespace QELLIB
