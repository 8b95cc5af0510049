#include "qelIObservable.h"

namespace QELLIB
{
// Out of line so the interface's type information lives once, in this library.
qelIObservable::~qelIObservable() = default;
} // namespace QELLIB
