#include "qelIModel.h"

namespace QELLIB
{
// Out of line so the interface's type information lives once, in this library.
qelIModel::~qelIModel() = default;
} // namespace QELLIB
