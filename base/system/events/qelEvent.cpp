#include "qelEvent.h"

namespace QELLIB
{
// Out of line so the interface's type information lives once, in this library.
qelEvent::~qelEvent() = default;
} // namespace QELLIB
