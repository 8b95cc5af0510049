#include "qelEventNotifier.h"

namespace QELLIB
{
// Out of line so the interface's type information lives once, in this library.
qelEventNotifier::~qelEventNotifier() = default;
} // namespace QELLIB
