/*
 * Presets a qelMenu as a separator leaf that refuses every child.
 */
#include "qelMenuSeparator.h"

namespace QELLIB
{
qelMenuSeparator::qelMenuSeparator(qelMenu* parent) : qelMenu(parent, "")
{
    setSeparator(true);
    setMaxChildren(0);
}

qelMenuSeparator::~qelMenuSeparator()
{
}
} // namespace QELLIB
