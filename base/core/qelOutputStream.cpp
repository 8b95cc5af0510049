/*
 * Empty definitions for the interface's protected members: there is no state, so copying copies
 * nothing.
 */
#include "qelOutputStream.h"

namespace QELLIB
{
qelOutputStream::qelOutputStream()
{
}

qelOutputStream::qelOutputStream(const qelOutputStream&)
{
}

qelOutputStream& qelOutputStream::operator=(const qelOutputStream&)
{
    return *this;
}

qelOutputStream::~qelOutputStream()
{
}
} // namespace QELLIB
