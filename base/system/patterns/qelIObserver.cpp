#include "qelIObserver.h"

namespace QELLIB
{
// Out of line so the interface's type information lives once, in this library.
qelIObserver::~qelIObserver() = default;
} // namespace QELLIB
