#include "qelIView.h"

namespace QELLIB
{
// Out of line so the interface's type information lives once, in this library.
qelIView::~qelIView() = default;
} // namespace QELLIB
