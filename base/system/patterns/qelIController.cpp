#include "qelIController.h"

namespace QELLIB
{
// Out of line so the interface's type information lives once, in this library.
qelIController::~qelIController() = default;
} // namespace QELLIB
